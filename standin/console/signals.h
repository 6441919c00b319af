#pragma once

#include <array>
#include <streambuf>

namespace standin {

// SIGINT, SIGTERM and SIGHUP are only noted, and the console acts on them between inputs, so that
// no change of the model is cut in half. A signal that was ignored when the program started stays
// ignored. A write beyond the file-size limit fails with EFBIG, as any other failed write does, in
// place of ending the program.
void catch_signals();
// The signal that arrived since the last call, 0 when none did; a SIGINT gives way to one that
// ends.
int take_signal();

// Thrown by a wait for input that a signal ended.
struct Interrupted {};

// Reads a descriptor and stops waiting for it when a signal arrives. Its end is final: a terminal
// would give more after Ctrl-D, which then ends the input wherever it is typed.
class InputBuffer : public std::streambuf {
 public:
  explicit InputBuffer(int descriptor) : descriptor_(descriptor) {}

 private:
  int_type underflow() override;

  int descriptor_;
  bool ended_ = false;
  std::array<char, 65536> buffer_{};
};

// Writes to a descriptor and keeps the cause of the first write that failed.
class OutputBuffer : public std::streambuf {
 public:
  explicit OutputBuffer(int descriptor);
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  ~OutputBuffer() override { sync(); }

  // The errno of the write that failed, 0 while none did.
  int failure() const { return failure_; }

 private:
  int_type overflow(int_type c) override;
  int sync() override;

  int descriptor_;
  int failure_ = 0;
  std::array<char, 65536> buffer_{};
};

}  // namespace standin
