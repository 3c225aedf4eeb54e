// Pieces shared by the PCX/DCX and the TIFF paths of LIBSaveImage: the job, the output buffer
// in a claimed cache block, and the reading of rectangle rows out of the image's strips.
#pragma once

#include <cstdint>
#include <vector>

#include "SaveFile.h"
#include "lumetra.h"

// Coded rows collect in a cache block and go to the file whenever they reach the flush mark;
// below the block's end there is room for the worst coded row. With `reverseBits` the bytes
// are bit-reversed on their way out (codes packed least significant bit first, stored the
// other way). A partly filled byte under a bit state stays for the next row.
class OutputBuffer
{
public:
    OutputBuffer(uint8_t* block, int32_t slack, SaveFile& file);

    uint8_t** Position() { return &position; }
    uint8_t* BitState() { return bitState; }
    // The file offset that the byte at the position will have.
    int64_t FileOffset() const { return file.End() + (position - block); }
    void SetReverseBits(bool reverse) { reverseBits = reverse; }

    void FlushWhenFull()
    {
        if (position >= flushMark) {
            Flush();
        }
    }
    void Flush();

private:
    uint8_t* block;
    uint8_t* position;
    uint8_t* flushMark;
    SaveFile& file;
    bool reverseBits = false;
    uint8_t bitState[2] = {0, 0};
};

// What one save works on: the source image, the settled target and the caller's callback.
struct SaveJob
{
    int32_t image;
    PictureMetric source; // the image's metric
    PictureMetric& target;
    ProgressProc progress;
    intptr_t user;
    bool append;
    std::vector<uint8_t> current;   // row being coded
    std::vector<uint8_t> reference; // previous row

    int32_t Width() const { return target.boundsRight - target.boundsLeft; }
    int32_t Height() const { return target.boundsBottom - target.boundsTop; }
    void Report(int64_t percent) const
    {
        if (progress) {
            progress(user, 0, int32_t(percent));
        }
    }
    void SwapRows() { current.swap(reference); }
};

// Copies rows of the target rectangle of one plane into a row buffer, locking each strip
// once for its rows. Without `holdStrip` the strip is let go after every row, so that
// several planes can take turns in a small cache.
class StripRows
{
public:
    StripRows(const SaveJob& job, int32_t plane, bool holdStrip) : job(job), plane(plane), holdStrip(holdStrip) {}
    ~StripRows() { Release(); }
    StripRows(const StripRows&) = delete;
    StripRows& operator=(const StripRows&) = delete;

    // Copies image row y into `row`; returns 0, or why its strip cannot be locked
    // (LockImageStrip's code).
    int32_t CopyRow(int32_t y, uint8_t* row);
    void Release();

private:
    const SaveJob& job;
    int32_t plane;
    bool holdStrip;
    int32_t strip = -1;
    const uint8_t* block = nullptr;
};
