#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

namespace standin {

// A list whose elements never move, kept in chunks: a reference to one stays good while others are
// added at the end or dropped from it, and the chunks that dropping empties go back at once.
template <class T>
class Places {
 public:
  std::size_t size() const { return size_; }
  T& operator[](std::size_t at) { return chunks_[at / per_chunk][at % per_chunk]; }
  const T& operator[](std::size_t at) const { return chunks_[at / per_chunk][at % per_chunk]; }
  T& front() { return (*this)[0]; }

  // Takes the room first, so that running out of memory leaves the list as it was.
  void push_back(T value) {
    if (size_ == chunks_.size() * per_chunk) {
      if (chunks_.size() == chunks_.capacity()) chunks_.reserve(2 * chunks_.size() + 1);
      chunks_.push_back(std::make_unique<T[]>(per_chunk));
    }
    (*this)[size_++] = std::move(value);
  }

  // Keeps the first `size`; the places beyond them are left as they are until they are used again.
  // Needs no memory, and keeps the chunk list if there is none for a smaller one.
  void truncate(std::size_t size) {
    size_ = std::min(size, size_);
    chunks_.resize((size_ + per_chunk - 1) / per_chunk);
    if (chunks_.capacity() > 2 * chunks_.size() + 1) {
      try {
        std::vector<std::unique_ptr<T[]>> smaller;
        smaller.reserve(chunks_.size());
        std::move(chunks_.begin(), chunks_.end(), std::back_inserter(smaller));
        chunks_.swap(smaller);
      } catch (const std::bad_alloc&) {
      }
    }
  }

 private:
  // About 64 KiB each.
  static constexpr std::size_t per_chunk =
      std::max<std::size_t>(1, (std::size_t{64} << 10U) / sizeof(T));
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace standin
