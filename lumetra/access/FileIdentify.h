// Identification of picture files by their first bytes.
#pragma once

#include <cstdint>

class FileReader;

// The FT_ file type of an open file; moves its file position.
int32_t IdentifyFile(FileReader& file);
