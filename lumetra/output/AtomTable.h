// The process's atom table: strings kept once, each with a reference count, named by a 16-bit
// atom.
#pragma once

#include <cstdint>
#include <string>

// Adds a reference to `text` (adding it when new); returns its atom, or 0 for an empty or
// null text or a full table.
uint16_t AddAtom(const char* text);
// Drops one reference; the text goes when none remains. Returns false for an unknown atom.
bool DeleteAtom(uint16_t atom);
// The text of an atom, at most `greatest` characters; empty for an unknown atom.
std::string GetAtomName(uint16_t atom, size_t greatest);
// References held on an atom (0 for an unknown one).
int32_t AtomReferences(uint16_t atom);
