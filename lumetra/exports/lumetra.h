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

/* ---- Picture metric ---- */

/* ---- Identification and images ---- */

/* ---- Picture metrics ---- */

/* ---- Cache and strips ---- */

#endif
