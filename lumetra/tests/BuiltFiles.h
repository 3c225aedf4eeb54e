// Small TIFF and PCX files built byte by byte for tests of single fields and codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra_test {

inline void PutLe16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

inline void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
    }
}

struct Tag
{
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

// A little-endian TIFF with one directory of `tags` at offset 8 (in the order given) and
// `data` after it; a value (or a 32-bit word of the data) of DATA_AT + n stands for the file
// offset of data byte n.
constexpr uint32_t DATA_AT = 0x40000000;

inline std::vector<uint8_t> Tiff(const std::vector<Tag>& tags, const std::vector<uint8_t>& data, uint32_t nextDirectory = 0)
{
    std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const size_t directorySize = 2 + 12 * tags.size() + 4;
    const uint32_t dataStart = uint32_t(8 + directorySize);
    bytes.resize(dataStart, 0);
    PutLe16(bytes, 8, uint32_t(tags.size()));
    for (size_t i = 0; i < tags.size(); ++i) {
        const size_t at = 10 + 12 * i;
        PutLe16(bytes, at, tags[i].tag);
        PutLe16(bytes, at + 2, tags[i].type);
        PutLe32(bytes, at + 4, tags[i].count);
        const uint32_t value = tags[i].value >= DATA_AT ? tags[i].value - DATA_AT + dataStart : tags[i].value;
        PutLe32(bytes, at + 8, value);
    }
    PutLe32(bytes, 10 + 12 * tags.size(), nextDirectory);
    bytes.insert(bytes.end(), data.begin(), data.end());
    for (size_t at = dataStart; at + 4 <= bytes.size(); at += 4) {
        const uint32_t word = uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
        if (word >= DATA_AT && word < DATA_AT + 0x10000) {
            PutLe32(bytes, at, word - DATA_AT + dataStart);
        }
    }
    return bytes;
}

// Packs a string of '0' and '1' (spaces ignored) into bytes, first bit in bit 0.
inline std::vector<uint8_t> Pack(const std::string& bits)
{
    std::vector<uint8_t> bytes;
    int count = 0;
    for (char bit : bits) {
        if (bit != '0' && bit != '1') {
            continue;
        }
        if (count % 8 == 0) {
            bytes.push_back(0);
        }
        if (bit == '1') {
            bytes.back() |= uint8_t(1u << (count % 8));
        }
        ++count;
    }
    return bytes;
}

}
