// Plain texts for the image library's negative result codes.
#pragma once

#include <QString>

#include <cstdint>

// A sentence that tells a user what went wrong, for a negative lumetra result.
QString ErrorText(int32_t code);
