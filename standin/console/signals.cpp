#include "standin/console/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace standin {
namespace {

volatile std::sig_atomic_t pending = 0;
// Readable while a signal is pending, so that a wait for input ends. Both ends are non-blocking:
// a handler must never wait.
std::array<int, 2> wake = {-1, -1};

extern "C" void note(int signal) {
  const int saved = errno;
  if (signal != SIGINT || pending == 0) pending = signal;
  [[maybe_unused]] const ssize_t written = write(wake[1], "!", 1);
  errno = saved;
}

}  // namespace

void catch_signals() {
  std::signal(SIGXFSZ, SIG_IGN);
  // Without the pipe a wait for input could not end, so the signals keep their defaults.
  if (pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = note;
  sigemptyset(&action.sa_mask);
  // Only the wait for input is to end; a write to a file or to the terminal goes on.
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
      sigaction(signal, &action, nullptr);
  }
}

int take_signal() {
  std::array<char, 64> drained{};
  while (wake[0] >= 0 && read(wake[0], drained.data(), drained.size()) > 0) {
  }
  const int signal = pending;
  pending = 0;
  return signal;
}

InputBuffer::int_type InputBuffer::underflow() {
  while (!ended_) {
    std::array<pollfd, 2> waits{{{descriptor_, POLLIN, 0}, {wake[0], POLLIN, 0}}};
    if (poll(waits.data(), wake[0] >= 0 ? 2 : 1, -1) < 0) {
      ended_ = errno != EINTR;
      continue;
    }
    // The poll may have seen the input that came after the signal before its handler ran.
    if (pending != 0 || (waits[1].revents & POLLIN) != 0) throw Interrupted();
    const ssize_t count = read(descriptor_, buffer_.data(), buffer_.size());
    if (count > 0) {
      setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
      return traits_type::to_int_type(buffer_[0]);
    }
    // A terminal that has gone says EIO, which ends the input as well.
    ended_ = count == 0 || (errno != EINTR && errno != EAGAIN);
  }
  return traits_type::eof();
}

OutputBuffer::OutputBuffer(int descriptor) : descriptor_(descriptor) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
  if (sync() != 0) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

int OutputBuffer::sync() {
  const char* from = pbase();
  while (from < pptr() && failure_ == 0) {
    const ssize_t count = write(descriptor_, from, static_cast<std::size_t>(pptr() - from));
    if (count >= 0) {
      from += count;
    } else if (errno == EAGAIN) {
      pollfd ready{descriptor_, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (errno != EINTR) {
      failure_ = errno;
    }
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return failure_ == 0 ? 0 : -1;
}

}  // namespace standin
