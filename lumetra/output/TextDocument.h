// Text documents: a text file split into line records held in the strips of a text image.
#pragma once

#include <cstddef>
#include <cstdint>

// One line of a text image: where it starts in the file and how many bytes it has.
struct LineRecord
{
    uint32_t offset;
    uint16_t length;
    uint16_t one;   // always 1
    int32_t zero;   // always 0
};
static_assert(sizeof(LineRecord) == 12);

// Greatest columns of a printed line and records per strip of the text image that printing
// makes (1360 records of 12 bytes fit one strip block).
constexpr int32_t PRINT_TEXT_COLUMNS = 80;
constexpr int32_t PRINT_TEXT_STRIP_ROWS = 1360;

// Copies `line` into `output` (outputSize bytes, NUL-terminated) with every tab replaced by
// spaces up to the next column that is a multiple of 8; what does not fit is cut.
void ExpandTabs(const char* line, char* output, size_t outputSize);
