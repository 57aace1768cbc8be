#pragma once

// Text a printer writes to a FILE, kept as a string, for the C interfaces to hand to JavaScript.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace bindings {

// Runs `write(out)` on a FILE that collects its output in memory, then replaces `into` with the
// text. False when memory was refused on the way (`into` may then hold anything).
template <class Write>
bool capture(std::string& into, const Write& write) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&buffer, &size);
  if (out == nullptr) {
    return false;
  }
  bool written = true;
  try {
    write(out);
  } catch (const std::bad_alloc&) {
    written = false;
  }
  std::fclose(out);
  const std::unique_ptr<char, decltype(&std::free)> owned(buffer, &std::free);
  if (!written) {
    return false;
  }
  try {
    into.assign(buffer, size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Writes `text` as a JSON string, quoted, with quotes, backslashes and control characters escaped.
inline void jsonString(std::FILE* out, std::string_view text) {
  std::fputc('"', out);
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      std::fputc('\\', out);
      std::fputc(c, out);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      std::fprintf(out, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    } else {
      std::fputc(c, out);
    }
  }
  std::fputc('"', out);
}

}  // namespace bindings
