/*
 * Turns a manifest file into EmulatedCall values. LoadCallManifest reads it line by line, skips
 * blank and '#' lines, and passes each other line to ParseCall. ParseCall reads the duration,
 * hang-up status and quoted station id, then loads each named page file from the manifest's
 * folder. The first bad line stops loading, and its message is prefixed with the manifest path and
 * line number; calls parsed before it stay in `calls`.
 */
#include "ModemEmulator.h"

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>

namespace {
bool ParseCall(const std::string& line, const std::filesystem::path& folder, EmulatedCall& call, std::string& error)
{
    std::istringstream fields(line);
    // std::quoted lets the station id hold blanks: `60 0 "+1 555 0100" p1` gives duration 60,
    // hang-up 0 and the id with its spaces, leaving "p1" as the first page.
    if (!(fields >> call.duration >> call.hangupStatus >> std::quoted(call.stationId))) {
        error = "expected: duration hangup \"station id\" page...";
        return false;
    }
    std::string name;
    while (fields >> name) {
        EmulatedPage page;
        // rfind at position 0 matches only a leading prefix, so "fine:p2" sets fine and, after
        // erasing 5 characters, leaves "p2".
        page.fine = name.rfind("fine:", 0) == 0;
        if (page.fine)
            name.erase(0, 5);
        page.data = ReadPageFile((folder / name).string());
        // An empty page file fails here just as an unreadable one does, since ReadPageFile returns
        // empty for both.
        if (page.data.empty()) {
            error = "cannot read page " + name;
            return false;
        }
        call.pages.push_back(std::move(page));
    }
    return true;
}
} // namespace

std::vector<uint8_t> ReadPageFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Copies the whole file byte for byte; a file that did not open yields an empty vector.
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

bool LoadCallManifest(const std::string& path, std::vector<EmulatedCall>& calls, std::string& error)
{
    std::ifstream manifest(path);
    if (!manifest) {
        error = "cannot read " + path;
        return false;
    }
    // For a bare file name the parent path is empty, so page names resolve against the current
    // directory.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::string line;
    // Skipped lines are counted too, so the number in an error matches the file's own line.
    for (int number = 1; std::getline(manifest, line); ++number) {
        if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
            continue;
        EmulatedCall call;
        if (!ParseCall(line, folder, call, error)) {
            error = path + ":" + std::to_string(number) + ": " + error;
            return false;
        }
        calls.push_back(std::move(call));
    }
    return true;
}
