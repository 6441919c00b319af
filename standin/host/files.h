#pragma once

#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "standin/host/common.h"

namespace standin {

using Path = std::filesystem::path;

// Also true for something that cannot be looked at, which must not be taken for missing.
bool is_present(const Path& path);
bool is_folder(const Path& path);

std::string read_file(const Path& path);
// The one form that the file holds; lists nested deeper than `depth` are checked and left out.
Value read_form(const Path& path, int depth = std::numeric_limits<int>::max());

// Writes under a temporary name and renames, so that the file is either the old or the new one.
void write_file(const Path& path, std::string_view contents, const Faults& faults);
void make_directories(const Path& path);

}  // namespace standin
