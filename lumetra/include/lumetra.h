/*
 * lumetra: an image library for fax pages.
 *
 * It identifies picture files (TIFF, PCX, DCX; LinS and RIFF WAVE by their headers only),
 * opens one page at a time as an image of 1-bit strips held in a strip cache backed by a
 * spill file, and decodes uncompressed, PackBits, PCX run-length, CCITT T.4 and T.6 data.
 * A viewer scales a page for display band by band (LIBMapSolve per axis, then
 * ConstructReductionTable when reducing by merging, then LIBConstructBitmap per band), and
 * turns or mirrors it (LIBReOrientImage), and saves it (LIBSaveImage) as a TIFF, PCX or DCX
 * page. It prints picture pages and text files on CUPS queues or into PDF files, pages
 * through text files line by line, and paints "zelstat32" status panels into a caller's
 * pixel buffer.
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
    LIB_ERR_SPILL_OPEN = -260,      /* the spill file cannot be made, or a strip not read back */
    LIB_ERR_OPEN = -261,            /* a file given by path cannot be opened */
    LIB_ERR_SPILL_WRITE = -262,     /* a block write comes out short */
    LIB_ERR_SAVE_HEADER = -263,
    LIB_ERR_NO_PRINTER = -515,
    LIB_ERR_PRINT = -516,
    LIB_ERR_PRINT_CANCELLED = -517
};

/* Strips that leave the cache go to a spill file in the temporary folder (TMPDIR, else /tmp).
   When it keeps an export from a cache block or a strip, the export returns the spill file's
   code: LIB_ERR_SPILL_WRITE when a changed strip cannot be written to it (the folder is full,
   or a file-size limit is reached; the strip stays changed in the cache), LIB_ERR_SPILL_OPEN
   when it cannot be made or a strip cannot be read back from it. The exports that can return
   them: LIBOpenImage, LIBCacheAllocate, LIBLoadImageStrip, LIBFlushContaminatedImage,
   LIBConstructBitmap, LIBReOrientImage and the three transforms, LIBSaveImage,
   LIBPrintDocument, LIBOpenText and LIBGetTextLine. LIBLockImageStrip returns 0 then, as when
   every block is in use; LIBLoadImageStrip of the same strip tells which. */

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

/* Called from inside LIBOpenImage and LIBSaveImage with the caller's value, 0 and a percentage. */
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
/* Closes an image; closing the last one frees the cache and deletes the spill file. Called from
   a progress, continue or abort procedure, it returns 1 at once but the export that called the
   procedure keeps the image (and any image, strip and cache block it works on) until it returns;
   the close is carried out then. LIBOpenImage whose own image is closed so returns -1. */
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

/* Cache ids: whole blocks lent as scratch memory. LIBCacheAllocate returns an id (0 or more),
   LIB_ERR_CACHE when every block is in use, or the spill file's code. */
LUMETRA_API int32_t LIBCacheAllocate(void);
LUMETRA_API int32_t LIBCacheDeAllocate(int32_t cacheId);
/* The address of the block's STRIP_BLOCK_SIZE bytes, or -1 for an id that is not lent. */
LUMETRA_API intptr_t LIBLockCacheID(int32_t cacheId);
LUMETRA_API int32_t LIBUnlockCacheID(int32_t cacheId);

/* The address of a strip's STRIP_BLOCK_SIZE bytes, 0 when no block can take it (every block is
   in use, or the spill file failed), -1 on a bad argument. */
LUMETRA_API intptr_t LIBLockImageStrip(int32_t handle, int32_t strip, int32_t plane);
LUMETRA_API int32_t LIBUnlockImageStrip(int32_t handle, int32_t strip, int32_t plane);
/* Locks and unlocks a strip, which stays in the cache until it is unloaded; returns as
   LIBUnlockImageStrip, -1 on a bad argument or when every block is in use, or the spill file's
   code. */
LUMETRA_API int32_t LIBLoadImageStrip(int32_t handle, int32_t strip, int32_t plane);
LUMETRA_API int32_t LIBUnloadImageStrip(int32_t handle, int32_t strip, int32_t plane);
/* Marks a cached strip changed, so that it is written to the spill file before it is dropped. */
LUMETRA_API int32_t LIBContaminateImageStrip(int32_t handle, int32_t strip, int32_t plane);
/* Writes the changed strips of one image (or of all, for handle 0) to the spill file; returns 1,
   or the spill file's code when one cannot be written, which then stays changed in the cache. */
LUMETRA_API int32_t LIBFlushContaminatedImage(int32_t handle);

/* ---- Display ---- */

/* Scale methods (ScaleSolution.method). */
enum
{
    SCALE_COPY = 0,      /* scale 1: rows copied bit for bit */
    SCALE_SAMPLE = 1,    /* below 1/8: the first pixel of each group */
    SCALE_MERGE = 2,     /* 1/8 to below 1/2: each group combined through the reduction table */
    SCALE_DROP = 3,      /* 1/2 to below 1: the last pixel of each segment dropped */
    SCALE_DUPLICATE = 4, /* above 1 and below 2: one pixel written twice per segment */
    SCALE_REPEAT = 5     /* 2 or more: each pixel written step or step + 1 times */
};

/* A ratio: source units S in the high 16 bits, destination units D in the low 16 bits;
   a source coordinate c maps to c * D / S. */
#define LUMETRA_RATIO(s, d) ((uint32_t)(((uint32_t)(s) << 16) | ((uint32_t)(d) & 0xFFFFu)))

/* How one axis is scaled, as LIBMapSolve finds it. Segments are `step` or `step` + 1 long;
   `pattern` is a leading 1 bit followed by up to 15 bits (1: step + 1, 0: step), used from
   the least significant bit upwards, repeating, afresh on every row. */
typedef struct ScaleSolution
{
    uint16_t method;
    uint32_t ratio; /* the scale carried out, in lowest terms */
    int32_t step;
    uint16_t pattern;
} ScaleSolution;

/* The destination of LIBConstructBitmap: only bmHeight (rows per plane), bmWidthBytes (bytes
   per row) and bmPlanes are read. Plane k starts bmHeight * bmWidthBytes * k bytes after
   plane 0. */
typedef struct LumetraBitmap
{
    int32_t bmType;
    int32_t bmWidth;
    int32_t bmHeight;
    int32_t bmWidthBytes;
    uint16_t bmPlanes;
    uint16_t bmBitsPixel;
    void* bmBits;
} LumetraBitmap;

typedef struct LumetraRect
{
    int32_t left;
    int32_t top;
    int32_t right;  /* one past the last column */
    int32_t bottom; /* one past the last row */
} LumetraRect;

typedef struct LumetraPoint
{
    int32_t x;
    int32_t y;
} LumetraPoint;

/* Fills the 256-byte reduction table for groups of n and n + 1 pixels (n from 2 to 7, the
   horizontal step) with the four 2-bit fold codes of the low byte of `rule` (0 ignore, 1 OR,
   2 set on the end of a black run, 3 AND). Another n leaves the table untouched. */
LUMETRA_API void ConstructReductionTable(uint8_t* table, int32_t n, uint32_t rule);
/* Writes the scaled rows of `source` (image pixels) that fall on the destination rows
   clip->top up to clip->bottom into `bits`, the first produced row at `bits`, in every plane
   of `bitmap`. Destination bits that no pixel reaches are left as they were. `table` is read
   for SCALE_MERGE only. Returns the rows written per plane, LIB_ERR_CACHE when every block is
   in use, the spill file's code when it keeps a strip from the cache, or LIB_ERR_ARGUMENT for
   a closed image, a scale not made by LIBMapSolve or more planes than the image has. The
   source is clipped to the image, the band to bmHeight rows and each produced row to
   bmWidthBytes. */
LUMETRA_API int32_t LIBConstructBitmap(int32_t image, const ScaleSolution* hScale, const ScaleSolution* vScale,
                                       uint8_t* bits, const LumetraBitmap* bitmap, const LumetraRect* clip,
                                       const LumetraRect* source, const uint8_t* table);

/* ---- Coordinates ---- */

/* Maps `count` points from image pixels to scaled pixels (x * D / S per axis). A ratio with a
   zero word leaves its axis unchanged. */
LUMETRA_API void LIBMapPoint(LumetraPoint* points, int32_t count, uint32_t xRatio, uint32_t yRatio);
/* Maps a rectangle and widens its right and bottom edges until the last scaled column and
   row still draw on the last source column and row. */
LUMETRA_API void LIBMapRect(LumetraRect* rect, uint32_t xRatio, uint32_t yRatio);
/* Finds the scale closest to `ratio` that the row converters carry out exactly; returns 1,
   or LIB_ERR_NO_SOLUTION (the record untouched) when there is none or a word is 0. */
LUMETRA_API int32_t LIBMapSolve(uint32_t ratio, ScaleSolution* solution);

/* ---- Transforms ---- */

/* Orientation flags. */
enum
{
    REORIENT_HOR_MIRROR = 1, /* mirror left to right, after any rotation */
    REORIENT_VER_MIRROR = 2, /* mirror top to bottom; with REORIENT_ROTATE: turn counter-clockwise */
    REORIENT_ROTATE = 4      /* a quarter turn, clockwise unless REORIENT_VER_MIRROR is set */
};

/* Asked between pieces of work with the caller's value: 0 stops the transform. */
typedef int32_t (*ContinueProc)(intptr_t user);

/* Transforms work on 1-bit images; the result's width and height may include padding, and
   its bounds tell which pixels are the page (empty bounds stand for the whole image; mirrored
   edges beyond the 32-bit range are clamped to it). The source image stays open; a transform
   that is stopped closes the image it was making and returns 0. */

/* Applies the flags: a rotation, else a vertical mirror, else a horizontal one; flags 0 give
   back `image` untouched. */
LUMETRA_API int32_t LIBReOrientImage(int32_t image, int32_t flags, ContinueProc proceed, ProgressProc progress,
                                     intptr_t user);
/* Mirrors `image` left to right in place across its padded width; returns `image`. */
LUMETRA_API int32_t LIBHorMirrorImage(int32_t image, ContinueProc proceed, ProgressProc progress, intptr_t user);
/* A new image mirrored top to bottom (flags must include REORIENT_VER_MIRROR; with
   REORIENT_HOR_MIRROR also left to right); returns its handle, 0 when stopped. */
LUMETRA_API int32_t LIBVerMirrorImage(int32_t image, int32_t flags, ContinueProc proceed, ProgressProc progress,
                                      intptr_t user);
/* A new image turned a quarter (flags must include REORIENT_ROTATE); returns its handle, 0
   when stopped, LIB_ERR_NO_BLOCK when the reserved cache block cannot be had,
   LIB_ERR_CACHE when the cache has no room for a strip, or the spill file's code when it keeps
   a strip from the cache. The mirrors return the same codes. */
LUMETRA_API int32_t LIBRotateImage(int32_t image, int32_t flags, ContinueProc proceed, ProgressProc progress,
                                   intptr_t user);

/* ---- Printing ---- */

/* Options of LIBPrintDocument. */
enum
{
    PRINT_INVERT = 0x08,        /* black as white and white as black, relative to the picture */
    PRINT_NO_FIT_HEIGHT = 0x10, /* never shrink a picture to the sheet height */
    PRINT_CENTER_WIDTH = 0x20,  /* a picture wider than the sheet: its middle at true width */
    PRINT_DOCUMENT_KIND = 0xC0, /* the field that says what the document argument is */
    PRINT_OPEN_IMAGE = 0x40     /* the document is an open image handle (low 16 bits) */
};

/* Called while a job prints with the printer context and 0; returning 0 cancels the job. */
typedef int32_t (*AbortProc)(intptr_t printerContext, int32_t code);

/* A printer context for a CUPS destination (NULL or "" for the default destination) or, for
   a name ending in ".pdf", for that PDF file; `deviceMode` is NULL or CUPS options such as
   "media=A4 Resolution=300dpi" (media names in any of CUPS's forms and any letter case:
   "letter", "na-letter", "a5"). Returns 0 when the destination does not exist. Resolution
   and media come from the options, else from the destination's defaults, else 300 dpi on A4.
   The library's own option "sheet=picture" prints each picture on a sheet of the picture's
   physical size (to the next whole point), without margins, instead of on the media. */
LUMETRA_API intptr_t LIBGetPrinterDC(const char* deviceNames, const char* deviceMode);
LUMETRA_API int32_t LIBDeletePrinterDC(intptr_t printerContext);

/* Capabilities of a printer context (LIBGetPrinterCaps). */
enum
{
    PRINTER_HORZRES = 8,     /* printable width in device pixels */
    PRINTER_VERTRES = 10,    /* printable height in device pixels */
    PRINTER_LOGPIXELSX = 88, /* device pixels per inch across */
    PRINTER_LOGPIXELSY = 90  /* device pixels per inch down */
};
LUMETRA_API int32_t LIBGetPrinterCaps(intptr_t printerContext, int32_t index);

/* Prints every page of a picture file (each page one job), a text file (one job; give it by
   path), or with PRINT_OPEN_IMAGE one open image, on the destination that `deviceNames` and
   `deviceMode` name as for LIBGetPrinterDC. A picture prints at its true size, shrunk to the
   sheet when it is taller by less than a fifth, else continued over further sheets; a picture
   wider than the sheet is narrowed to it. `*pageCounter` grows by one per page or text and is
   passed to `progress` while a page prints (its complement when a page has finished). Into a
   PDF file every job of the call goes in order into one file, written only when the call
   succeeds. Returns 0, LIB_ERR_NO_PRINTER, LIB_ERR_PRINT (also when no cache block can take a
   strip of the picture), LIB_ERR_PRINT_CANCELLED, the spill file's code when it keeps a strip
   from the cache, or the code of a page or text that cannot be opened (a page missing after the
   first ends printing with 0). A text
   job is named by the first 119 bytes of the path. The last two arguments are not used. */
LUMETRA_API int32_t LIBPrintDocument(uintptr_t document, const char* deviceMode, const char* deviceNames,
                                     AbortProc abortProc, ProgressProc progress, intptr_t user,
                                     int32_t* pageCounter, int32_t options, int32_t, int32_t);

/* ---- Text documents ---- */

/* Splits a text file (page must be 0) into lines from byte `start` to byte `end` inclusive
   (0xFFFFFFFF: to the end of the file) and returns a text image: one 12-byte line record per
   row, metric->stripRows records per strip (at most 1365). A line ends at CR (an LF right
   after it is dropped), at LF, after metric->rowBytes columns (a tab counts 8), or where the
   text ends: a Ctrl-Z byte, the end of the file or the end offset. `metric` is read and then
   overwritten with the text image's metric, whose height is the number of lines. */
LUMETRA_API int32_t LIBOpenText(FileRef file, int32_t page, uint32_t start, uint32_t end, PictureMetric* metric);
/* Reads line `line` (0 for the first) of a text image back from the same file: at most
   `greatest` bytes and a NUL, so `buffer` holds greatest + 1 bytes. Returns the bytes read,
   0 when the line cannot be read, or a negative code (LIB_ERR_OPEN for a path that cannot be
   opened, the spill file's code when it keeps the line's strip from the cache). */
LUMETRA_API int32_t LIBGetTextLine(int32_t image, FileRef file, int32_t line, char* buffer, int32_t greatest);


/* ---- Window classes and status panels ---- */

/* A small window layer of the library's own: registered window classes with a window
   procedure and extra bytes per window, windows with a style and a size, painting into the
   caller's 32-bit pixel buffer (0xXXRRGGBB, as cairo's RGB24; the top byte is not used). The class "zelstat32" is
   registered when the library loads: a sunken panel showing one line of text, left-aligned,
   centred (style ZS_CENTER) or right-aligned (style ZS_RIGHT), in a font and colour its owner
   sets. A window keeps its text in the process's atom table (equal texts share one atom). */
typedef intptr_t (*WindowProc)(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

enum
{
    WM_CREATE = 1,      /* lParam: the CreateRecord */
    WM_DESTROY = 2,
    WM_SETTEXT = 12,    /* lParam: the new text */
    WM_GETTEXT = 13,    /* wParam: greatest characters; lParam: a buffer of wParam + 1 bytes */
    WM_PAINT = 15,
    WM_SETFONT = 48,    /* wParam: a font from LIBCreateFont, 0 for the default font */
    WM_USER = 0x400,
    ZS_SETCOLOUR = 0x401 /* lParam: the text colour (LIB_RGB), 0 for the button-text colour */
};

/* Styles of "zelstat32" windows. */
enum
{
    ZS_CENTER = 1,
    ZS_RIGHT = 2
};

/* A colour as red, green and blue bytes, red lowest. */
#define LIB_RGB(r, g, b) ((uint32_t)(uint8_t)(r) | ((uint32_t)(uint8_t)(g) << 8) | ((uint32_t)(uint8_t)(b) << 16))

typedef struct CreateRecord
{
    const char* windowName; /* NULL for none */
    uint32_t style;
    int32_t width;
    int32_t height;
} CreateRecord;

/* The window procedure of "zelstat32" windows. */
LUMETRA_API intptr_t ZelStatWndFn(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

/* Creates a window of a registered class, `width` by `height` pixels; returns it, or 0 for an
   unknown class or a size below 1. The new window needs painting, background included. */
LUMETRA_API intptr_t LIBCreateWindow(const char* className, const char* windowName, uint32_t style, int32_t width,
                                     int32_t height);
LUMETRA_API int32_t LIBDestroyWindow(intptr_t window);
/* Calls the window's procedure with a message; 0 for a window that does not exist. */
LUMETRA_API intptr_t LIBSendMessage(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
/* Marks the whole window as needing paint, with its background erased when `erase` is not 0. */
LUMETRA_API int32_t LIBInvalidateWindow(intptr_t window, int32_t erase);
/* Paints a window that needs painting into `pixels` (width by height, `stride` bytes a row,
   the window's top-left at the first pixel); returns 1 when painted, 0 when nothing needed
   painting, or LIB_ERR_ARGUMENT. */
LUMETRA_API int32_t LIBPaintWindow(intptr_t window, uint32_t* pixels, int32_t width, int32_t height, int32_t stride);
/* A font of a family ("sans-serif", "DejaVu Sans", ...) of `pixelHeight` pixels to the em, bold for a weight of 600 or more; returns its id (above 0) or 0. */
LUMETRA_API int32_t LIBCreateFont(const char* family, int32_t pixelHeight, int32_t weight);
LUMETRA_API int32_t LIBDeleteFont(int32_t font);
/* ---- Saving ---- */

/* Writes the target's bounds of `image` (all of it when empty; cut to the image) as a PCX
   picture (fileType FT_PCX), a DCX page (FT_DCX) or a TIFF page (FT_TIFF, compression CMP_NONE,
   CMP_MH, CMP_T4_1D, CMP_T4_2D, 4 for T.6 or CMP_PACKBITS); with `append`, adds the page to an
   existing DCX or little-endian TIFF file (a missing file is created; a page's directory
   begins on a word boundary). Several planes go into a TIFF page as one strip each
   (PlanarConfiguration 2). `owner` must not be 0.
   The target's planes and bounds are settled in place. Returns 0, LIB_ERR_ARGUMENT,
   LIB_ERR_CACHE, LIB_ERR_UNSUPPORTED (another fileType), LIB_ERR_SAVE_HEADER (the file cannot
   be created), LIB_ERR_SPILL_WRITE (a short write, of the file or of the spill file) or
   LIB_ERR_SPILL_OPEN. A new page is written into a temporary file beside the path and renamed
   over it on success, once its data is on the disk: a failed save leaves whatever was at the
   path (a file saved over, or an appended file) as it was, and no new file behind, and a
   power cut leaves the old file or the whole new one. */
LUMETRA_API int32_t LIBSaveImage(int32_t owner, int32_t image, const char* path, PictureMetric* target,
                                 ProgressProc progress, intptr_t user, int32_t append);

#endif
