// The atom table: string atoms count from 0xC000 like the platform's.
#include "AtomTable.h"

#include <cstring>
#include <map>

namespace {

constexpr uint16_t FIRST_ATOM = 0xC000;
constexpr size_t GREATEST_ATOM_LENGTH = 255;

struct AtomEntry
{
    std::string text;
    int32_t references = 0;
};

std::map<uint16_t, AtomEntry> atoms;

}

uint16_t AddAtom(const char* text)
{
    if (!text || !*text)
        return 0;
    // Texts are cut to their first 255 characters, so two longer texts sharing that prefix get one
    // atom.
    std::string name(text, strnlen(text, GREATEST_ATOM_LENGTH));
    for (auto& [atom, entry] : atoms) {
        if (entry.text == name) {
            ++entry.references;
            return atom;
        }
    }
    // The lowest free atom from 0xC000 is taken, so deleted numbers are reused; the 32-bit counter
    // lets the loop end after 0xFFFF.
    for (uint32_t atom = FIRST_ATOM; atom <= 0xFFFF; ++atom) {
        if (!atoms.count(uint16_t(atom))) {
            atoms[uint16_t(atom)] = AtomEntry{name, 1};
            return uint16_t(atom);
        }
    }
    return 0;
}

bool DeleteAtom(uint16_t atom)
{
    auto found = atoms.find(atom);
    if (found == atoms.end())
        return false;
    // The entry stays until every AddAtom has its DeleteAtom.
    if (--found->second.references == 0)
        atoms.erase(found);
    return true;
}

std::string GetAtomName(uint16_t atom, size_t greatest)
{
    auto found = atoms.find(atom);
    // substr returns the whole text when `greatest` exceeds its length.
    return found == atoms.end() ? std::string() : found->second.text.substr(0, greatest);
}

int32_t AtomReferences(uint16_t atom)
{
    auto found = atoms.find(atom);
    return found == atoms.end() ? 0 : found->second.references;
}
