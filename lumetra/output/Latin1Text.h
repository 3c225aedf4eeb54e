// Texts of the library are single-byte Latin-1; cairo draws UTF-8.
#pragma once

#include <string>

// The text in UTF-8, with control bytes shown as spaces.
std::string Latin1ToUtf8(const char* text);
