// Locking an image's strips from inside the library, with the reason when a strip cannot be
// had: the exports that work through the cache give that reason to their callers.
#pragma once

#include <cstdint>

// Locks a strip as LIBLockImageStrip does and sets `memory` to its block. Returns 0, or why
// it could not: LIB_ERR_ARGUMENT (no such image, strip or plane), LIB_ERR_CACHE (every block
// is pinned) or the spill store's code (a changed strip could not be written to the spill
// file to free a block, or the strip could not be read back from it).
int32_t LockImageStrip(int32_t handle, int32_t strip, int32_t plane, uint8_t*& memory);
