// The spill file: a temporary file of STRIP_BLOCK_SIZE blocks in the system's temporary
// folder, named with the prefix "ZQ", that holds every strip of every open image, and the map
// of its blocks that strip maps own.
#pragma once

#include <cstdint>

// Creates a new, empty spill file (deleting an earlier one); false when it cannot be made. Its
// name is removed at once, so that nothing is left behind when the process is killed.
bool CreateSpillFile();
// Closes the spill file, if any, which deletes it.
void DeleteSpillFile();
// Whether the spill file exists and is open.
bool SpillFileIsOpen();
// Moves one block between memory and spill block `blockNumber`; returns the bytes moved, or
// -1 without a spill file. A read past the file's end, or of a block not written since it was
// claimed, fills the rest of the block with `blank` (the strip's white).
int32_t ReadSpillBlock(uint8_t* block, uint32_t blockNumber, uint8_t blank);
int32_t WriteSpillBlock(const uint8_t* block, uint32_t blockNumber);

// Gives each of `count` entries a spill block that no strip map owns yet; returns 1, or
// LIB_ERR_MEMORY with nothing claimed when the block map cannot grow.
int32_t ClaimSpillBlocks(uint32_t* entries, int32_t count);
// Gives a block back to the pool of free spill blocks.
void ReleaseSpillBlock(uint32_t blockNumber);
// Frees the block map; only while no strip map owns a block.
void FreeSpillBlockMap();
