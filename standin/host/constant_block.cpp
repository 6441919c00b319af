/*
 * Packs ASCII text into a compressed block with a checksum, and unpacks such a block again.
 * Packing widens the text to UTF-16, compresses it behind a header and appends a trailer computed
 * over both. Unpacking rebuilds the header and trailer that it expects with the helper that wrote
 * them, so a change to that layout affects both directions.
 */
#include "standin/host/constant_block.h"

#include <zlib.h>

#include <algorithm>

#include "host/error.h"

namespace standin {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t header_size = 54;
constexpr std::size_t trailer_size = 32;
constexpr std::string_view header_mark = "CATALOG constant data";
constexpr std::string_view trailer_mark = "end of constant data";
// Bounds the buffer that a header can make unpacking allocate, at 16,777,216 bytes of UTF-16.
constexpr std::size_t largest_text = std::size_t{1} << 24U;

// The mark, zeros, and the number in the last four bytes with the lowest first.
Bytes frame(std::string_view mark, std::size_t size, std::size_t number) {
  Bytes bytes(size);
  std::ranges::copy(mark, bytes.begin());
  for (std::size_t i = 0; i < 4; ++i)
    bytes[size - 4 + i] = static_cast<std::uint8_t>(number >> (8 * i));
  return bytes;
}

Bytes trailer_for(std::span<const std::uint8_t> before) {
  return frame(trailer_mark, trailer_size, crc32_z(0, before.data(), before.size()));
}

[[noreturn]] void damaged(const std::string& how) {
  throw catalog::Error("the module's constant data is damaged: " + how);
}

}  // namespace

Bytes pack_constants(std::string_view text) {
  Bytes utf16{0xFF, 0xFE};
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F)
      throw catalog::Error("the constant data must be ASCII");
    utf16.push_back(static_cast<std::uint8_t>(c));
    utf16.push_back(0);
  }

  // The size counts the byte-order mark: "(a)" makes 2 + 3 * 2 = 8 bytes.
  Bytes block = frame(header_mark, header_size, utf16.size());
  uLongf size = compressBound(utf16.size());
  block.resize(header_size + size);
  if (compress(&block[header_size], &size, utf16.data(), utf16.size()) != Z_OK) {
    throw catalog::Error("the constant data cannot be compressed");
  }
  block.resize(header_size + size);
  // The trailer is complete before its first byte is appended, so its checksum covers just the
  // header and the stream.
  for (const std::uint8_t byte : trailer_for(block)) block.push_back(byte);
  return block;
}

std::string unpack_constants(std::span<const std::uint8_t> block) {
  if (block.size() <= header_size + trailer_size) damaged("it is too short");
  const auto body = block.first(block.size() - trailer_size);
  if (!std::ranges::equal(block.last(trailer_size), trailer_for(body)))
    damaged("its checksum is wrong");

  std::size_t expected = 0;
  for (std::size_t i = 0; i < 4; ++i)
    expected |= std::size_t{block[header_size - 4 + i]} << (8 * i);
  // Comparing with a rebuilt frame checks the mark and the zeros after it, not just the number.
  if (!std::ranges::equal(block.first(header_size), frame(header_mark, header_size, expected)) ||
      expected < 2 || expected > largest_text || expected % 2 != 0) {
    damaged("its header is wrong");
  }

  Bytes utf16(expected);
  uLongf size = expected;
  // uncompress2 sets this to the count of bytes it consumed, which shows whether any follow the
  // stream.
  uLong stream = body.size() - header_size;
  if (uncompress2(utf16.data(), &size, &body[header_size], &stream) != Z_OK || size != expected) {
    damaged("it does not inflate");
  }
  if (stream != body.size() - header_size) damaged("bytes follow its zlib stream");
  if (utf16[0] != 0xFF || utf16[1] != 0xFE) damaged("its text has no byte-order mark");

  std::string text;
  // Starts past the mark; the even size checked above keeps i + 1 in range.
  for (std::size_t i = 2; i < utf16.size(); i += 2) {
    if (utf16[i] > 0x7F || utf16[i + 1] != 0) damaged("its text is not ASCII");
    text += static_cast<char>(utf16[i]);
  }
  return text;
}

}  // namespace standin
