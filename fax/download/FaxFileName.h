// The names of fax files in the data folder: day, hour, minute and second of a call's first
// page ("%d%H%M%S.tif"), made unique so that an existing fax file is never overwritten. A
// call's pages are written under a temporary name, the fax file's name followed by ".part",
// which no fax file has; the file takes its own name once the call is over.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// Creates the temporary file of a call, empty and private, under the first free name of
// `folder` + "%d%H%M%S.tif.part", then "%d%H%M%S-2.tif.part", "-3", ..., and returns its path.
// Empty (errno set) when the fax file's path would not fit a record's file path (262
// characters: ENAMETOOLONG) or no file could be created.
std::string ReservePartPath(const std::string& folder, const std::tm& localTime);

// Gives a temporary file its fax file's name, the first of "%d%H%M%S.tif", "-2", "-3", ...
// that no file has, never replacing a file. Returns the fax file's path; empty (errno set)
// when the file could not be renamed.
std::string PublishFaxFile(const std::string& partPath);

// The names that this program gives fax files ("11203512.tif", "11203512-2.tif").
bool IsFaxFileName(std::string_view name);
// The names of their temporary files ("11203512.tif.part", "11203512-2.tif.part").
bool IsPartFileName(std::string_view name);
