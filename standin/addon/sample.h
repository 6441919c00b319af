#pragma once

#include <span>

namespace standin {

struct SampleFile {
  const char* path;  // below the catalogue
  const char* text;
};

// The files of examples/catalog/, which the build embeds.
std::span<const SampleFile> sample_files();

}  // namespace standin
