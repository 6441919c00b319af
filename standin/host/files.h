#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "standin/host/common.h"

namespace standin {

using Path = std::filesystem::path;

// Also true for something that cannot be looked at, which must not be taken for missing.
bool is_present(const Path& path);
bool is_folder(const Path& path);

std::string read_file(const Path& path);
// The one form that the file holds.
Value read_form(const Path& path);

// Writes under a temporary name and renames, so that the file is either the old or the new one.
void write_file(const Path& path, std::string_view contents, const Faults& faults);
void make_directories(const Path& path);
// Fails unless a write to the path can be expected to succeed: its folder exists and may be
// written, and a file there is a regular file that may be written.
void check_writable(const Path& path);

}  // namespace standin
