// The name of a call's fax file in the data folder: day, hour, minute and second of the first
// page ("%d%H%M%S.tif"), made unique so that an existing fax file is never overwritten.
#pragma once

#include <ctime>
#include <string>

// Creates the file empty under the first free name of `folder` + "%d%H%M%S.tif", then
// "%d%H%M%S-2.tif", "-3", ..., and returns its path. Empty when the path would not fit a
// record's file path (262 characters) or no file could be created.
std::string ReserveFaxPath(const std::string& folder, const std::tm& localTime);
