#pragma once

// Text a printer writes to a FILE, kept as a string, for the C interfaces to hand to JavaScript.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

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

}  // namespace bindings
