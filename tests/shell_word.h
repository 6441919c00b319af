#pragma once

#include <string>
#include <string_view>

// The text as one word of a command line of sh, whatever it holds, such as a space in the folder of
// a clone: in single quotes, and each single quote of its own closed, escaped and opened again.
// Every path that a test puts into a command line goes through it.
inline std::string shell_word(std::string_view text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}
