// The spill store: the home of every strip of every open image, as STRIP_BLOCK_SIZE blocks
// numbered from 0, and the map of the blocks that strip maps own. Blocks stay in memory up to
// the number given at set-up; the rest go to a temporary file in the system's temporary folder,
// named with the prefix "ZQ", which is created only when the first such block is written.
#pragma once

#include <cstdint>

// The spill store keeps at least this many blocks (2 MB) in memory, taken as they are first
// written: a page, its turned copy and a saved page's strips fit even with the smallest pool.
constexpr int32_t SPILL_MEMORY_MINIMUM_BLOCKS = 128;

// Readies the store for a new pool: up to `memoryBlocks` blocks (at least
// SPILL_MEMORY_MINIMUM_BLOCKS) are kept in memory, and the
// temporary folder (TMPDIR, else /tmp) must be a folder the file can be made in; false when
// it is not.
bool PrepareSpillStore(int32_t memoryBlocks);
// Gives back the blocks in memory and closes the spill file, if any, which deletes it.
void CloseSpillStore();
// Whether the spill file exists (blocks had to leave memory).
bool SpillFileIsOpen();
// Moves one block between memory and spill block `blockNumber`; returns 0, or LIB_ERR_SPILL_OPEN
// when the spill file cannot be made or read, LIB_ERR_SPILL_WRITE when it cannot take the
// block (a full folder, a file-size limit). A block not written since it was claimed reads as
// `blank` (the strip's white).
int32_t ReadSpillBlock(uint8_t* block, uint32_t blockNumber, uint8_t blank);
int32_t WriteSpillBlock(const uint8_t* block, uint32_t blockNumber);
// Whether a failure code is one of the spill store's. An export that has a code of its own for
// a strip or block it cannot have gives these through instead, so that its caller learns that
// the temporary folder is full or the spill file broken rather than that the cache is busy.
bool IsSpillFailure(int32_t code);

// Gives each of `count` entries a spill block that no strip map owns yet; returns 1, or
// LIB_ERR_MEMORY with nothing claimed when the block map cannot grow.
int32_t ClaimSpillBlocks(uint32_t* entries, int32_t count);
// Gives a block back to the pool of free spill blocks.
void ReleaseSpillBlock(uint32_t blockNumber);
// Frees the block map; only while no strip map owns a block.
void FreeSpillBlockMap();
