#pragma once

#include <cstdio>
#include <string_view>

namespace skarde {

// Output helpers shared by every printer. Write failures are ignored by design: the report is
// best effort and the program's exit status never depends on it.

// Writes text followed by a newline; with no text, just the newline.
inline void printLine(std::FILE* out, std::string_view text = {}) {
  if (!text.empty()) {
    std::fwrite(text.data(), 1, text.size(), out);
  }
  std::fputc('\n', out);
}

// Length of a text as printf's "%.*s" precision wants it; texts here are tiny.
inline int precision(std::string_view text) {
  return static_cast<int>(text.size());
}

}  // namespace skarde
