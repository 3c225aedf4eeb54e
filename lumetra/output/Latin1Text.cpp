// Latin-1 to UTF-8 for drawing.
#include "Latin1Text.h"

#include <cstdint>

std::string Latin1ToUtf8(const char* text)
{
    std::string utf8;
    for (const char* c = text; *c; ++c) {
        auto byte = uint8_t(*c);
        if (byte < 0x20 || byte == 0x7F) {
            utf8 += ' ';
        } else if (byte < 0x80) {
            utf8 += char(byte);
        } else {
            // A byte from 0x80 to 0xFF becomes two UTF-8 bytes because its code point equals the
            // byte: 0xE9 gives 0xC3 0xA9.
            utf8 += char(0xC0 | byte >> 6);
            utf8 += char(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}
