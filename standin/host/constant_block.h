#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A module's constant data: a 54-byte header, a zlib stream of UTF-16 text with a byte-order mark,
// and a 32-byte trailer. The header holds the text's size, the trailer a checksum of all before it.
namespace standin {

// The text must be ASCII.
std::vector<std::uint8_t> pack_constants(std::string_view text);
// Fails when any byte is not as it was packed.
std::string unpack_constants(std::span<const std::uint8_t> block);

}  // namespace standin
