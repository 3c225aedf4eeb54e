/*
 * lumetra: an image library for fax pages.
 *
 * It identifies picture files (TIFF, PCX, DCX; LinS and RIFF WAVE by their headers only),
 * opens one page at a time as an image of 1-bit strips held in a strip cache backed by a
 * spill file, and decodes uncompressed, PackBits, PCX run-length and CCITT T.4 data.
 *
 * Every export runs synchronously on the caller's thread; call the library from one thread
 * at a time. Results are non-negative on success and a negative LIB_ERR_ code on failure.
 * A FileRef above 65535 is the address of a NUL-terminated path, else an open file descriptor.
 */
#ifndef LUMETRA_H
#define LUMETRA_H

#include <stdint.h>

#ifdef __cplusplus
#define LUMETRA_EXTERN_C extern "C"
#else
#define LUMETRA_EXTERN_C
#endif

#if defined(LUMETRA_BUILDING)
#define LUMETRA_API LUMETRA_EXTERN_C __attribute__((visibility("default")))
#else
#define LUMETRA_API LUMETRA_EXTERN_C
#endif

typedef uintptr_t FileRef;

/* ---- Error codes ---- */

enum
{
    LIB_ERR_ARGUMENT = -1,          /* argument 0 or negative, unknown handle, strip or cache id */
    LIB_ERR_NO_BLOCK = -2,          /* no cache block for a working buffer */
    LIB_ERR_CACHE = -3,             /* the strip cache cannot be set up, or no block is free */
    LIB_ERR_MEMORY = -4,            /* no memory for a table or strip map, or an empty strip map */
    LIB_ERR_NO_XMS = -6,
    LIB_ERR_NO_SOLUTION = -7,       /* no scale solution */
    LIB_ERR_UNSUPPORTED = -257,     /* the file type is known but cannot be read as a picture */
    LIB_ERR_UNKNOWN_TYPE = -258,
    LIB_ERR_PAGE = -259,            /* no such page, or its structure is broken */
    LIB_ERR_SPILL_OPEN = -260,      /* the spill file cannot be opened */
    LIB_ERR_OPEN = -261,            /* a file given by path cannot be opened */
    LIB_ERR_SPILL_WRITE = -262,     /* a block write comes out short */
    LIB_ERR_SAVE_HEADER = -263,
    LIB_ERR_NO_PRINTER = -515,
    LIB_ERR_PRINT = -516,
    LIB_ERR_PRINT_CANCELLED = -517
};

/* ---- Picture metric ---- */

/* File types (fileType, and the result of LIBResolveFileType). */
enum
{
    FT_UNKNOWN = 0,
    FT_PCX = 1,
    FT_DCX = 2,
    FT_TIFF = 3,
    FT_LINS = 5,
    FT_WAVE = 6
};

/* Compression of a page's data (compression). */
enum
{
    CMP_NONE = 0,
    CMP_MH = 1,         /* modified Huffman, rows byte-aligned, no EOL */
    CMP_T4_1D = 2,      /* T.4 one-dimensional with EOL */
    CMP_T4_2D = 3,      /* T.4 two-dimensional with EOL */
    CMP_T6 = 4,         /* T.6 (Group 4): two-dimensional rows, no EOL, EOFB at the end */
    CMP_PACKBITS = 5,
    CMP_PCX = 6,        /* PCX run-length, single PCX file */
    CMP_DCX = 7         /* PCX run-length, page of a DCX file */
};

/* One page or image: 18 signed 32-bit fields, 72 bytes. */
typedef struct PictureMetric
{
    int32_t fileType;
    int32_t page;         /* 0 for the first page */
    int32_t compression;
    int32_t whiteIsOne;   /* 1 when a set bit is white */
    int32_t bitsPerPixel; /* of one plane */
    int32_t planes;
    int32_t xDpi;
    int32_t yDpi;
    int32_t width;
    int32_t height;
    int32_t rowBytes;     /* one decoded row of one plane, padded to 16 bits */
    int32_t stripRows;    /* rows per strip */
    int32_t stripCount;   /* strips per plane */
    int32_t lineBits;     /* PCX and DCX: bits of one encoded plane line; else 0 */
    int32_t boundsLeft;
    int32_t boundsTop;
    int32_t boundsRight;  /* width */
    int32_t boundsBottom; /* height */
} PictureMetric;

/* ---- Identification and images ---- */

/* Image flags. */
enum
{
    IMG_GROWABLE = 1,     /* locking a strip past stripCount adds strips */
    IMG_NO_READAHEAD = 2, /* a strip lock loads only the strip asked for */
    IMG_FRESH = 4         /* set by the library while strips are about to be written whole */
};

/* Called from inside LIBOpenImage with the caller's value, 0 and a percentage. */
typedef void (*ProgressProc)(intptr_t user, int32_t value, int32_t percent);
#define LUMETRA_HAS_PROGRESS_PROC 1

/* The file type of a path or descriptor, or LIB_ERR_OPEN. */
LUMETRA_API int32_t LIBResolveFileType(FileRef file);
/* The length in bytes of the file at `path`; 0 when it cannot be opened. */
LUMETRA_API int32_t LIBGetFileLength(const char* path);
/* Opens one page as a new image; returns its handle (1 or more) or a negative code. */
LUMETRA_API int32_t LIBOpenImage(FileRef file, int32_t page, int32_t flags, ProgressProc progress, intptr_t user);
/* Makes an image of unwritten strips described by `metric`; returns its handle. */
LUMETRA_API int32_t LIBCreateImage(const PictureMetric* metric, int32_t flags);
/* Closes an image; closing the last one frees the cache and deletes the spill file. */
LUMETRA_API int32_t LIBCloseImage(int32_t handle);
LUMETRA_API int32_t LIBGetImageMetric(int32_t handle, PictureMetric* out);
LUMETRA_API int32_t LIBSetImageMetric(int32_t handle, const PictureMetric* in);

/* ---- Picture metrics ---- */

/* Reads the header of one page (0 for the first) into `metric`; returns 0 or a negative code.
   A page past the last gives LIB_ERR_PAGE. */
LUMETRA_API int32_t LIBGetPictureMetric(FileRef file, int32_t page, PictureMetric* metric);

/* ---- Cache and strips ---- */

/* Every strip of every plane, and every cache block, is this many bytes. */
enum
{
    STRIP_BLOCK_SIZE = 16384
};

LUMETRA_API int32_t LIBEMSSize(void);
LUMETRA_API int32_t LIBConventionalSize(void);
LUMETRA_API int32_t LIBXMSSize(void);
/* Sizes in kilobytes; the conventional size is the pool asked for at the next set-up. */
LUMETRA_API int32_t LIBSetCacheSize(int32_t conventional, int32_t ems, int32_t xms);
/* Returns the pool in kilobytes and writes the three requested sizes back. */
LUMETRA_API int32_t LIBGetCacheSize(int32_t* conventional, int32_t* ems, int32_t* xms);
/* Sets the pool up now and keeps it for the first image; returns its block count, 0 on failure. */
LUMETRA_API int32_t LIBEnforceCacheAlloc(void);

/* Cache ids: whole blocks lent as scratch memory. */
LUMETRA_API int32_t LIBCacheAllocate(void);
LUMETRA_API int32_t LIBCacheDeAllocate(int32_t cacheId);
/* The address of the block's STRIP_BLOCK_SIZE bytes, or -1 for an id that is not lent. */
LUMETRA_API intptr_t LIBLockCacheID(int32_t cacheId);
LUMETRA_API int32_t LIBUnlockCacheID(int32_t cacheId);

/* The address of a strip's STRIP_BLOCK_SIZE bytes, 0 when no block is free, -1 on a bad argument. */
LUMETRA_API intptr_t LIBLockImageStrip(int32_t handle, int32_t strip, int32_t plane);
LUMETRA_API int32_t LIBUnlockImageStrip(int32_t handle, int32_t strip, int32_t plane);
LUMETRA_API int32_t LIBLoadImageStrip(int32_t handle, int32_t strip, int32_t plane);
LUMETRA_API int32_t LIBUnloadImageStrip(int32_t handle, int32_t strip, int32_t plane);
/* Marks a cached strip changed, so that it is written to the spill file before it is dropped. */
LUMETRA_API int32_t LIBContaminateImageStrip(int32_t handle, int32_t strip, int32_t plane);
/* Writes the changed strips of one image (or of all, for handle 0) to the spill file. */
LUMETRA_API int32_t LIBFlushContaminatedImage(int32_t handle);

#endif
