// A build step: turns the module's constant text into a source file that holds its data block.

#include <fstream>
#include <iostream>
#include <sstream>

#include "standin/host/constant_block.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pack-constants TEXT SOURCE\n";
    return 2;
  }
  try {
    std::ostringstream text;
    // Inserting a buffer that yields no characters sets failbit, so a TEXT that is empty or cannot
    // be opened throws here instead of giving an empty block.
    text.exceptions(std::ios::failbit);
    text << std::ifstream(argv[1]).rdbuf();

    std::ofstream source;
    source.exceptions(std::ios::failbit | std::ios::badbit);
    source.open(argv[2]);
    source << "#include <cstdint>\nextern \"C\" const std::uint8_t catalog_constant_data[] = {";
    // An int is written as a number, where a character type would be written as a character.
    for (const int byte : standin::pack_constants(text.str())) source << byte << ",";
    source << "};\nextern \"C\" const std::int32_t catalog_constant_data_length = sizeof "
              "catalog_constant_data;\n";
    // Closing here makes a failed last write throw; the destructor would swallow it.
    source.close();
  } catch (const std::exception& error) {
    std::cerr << "error: cannot pack " << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
