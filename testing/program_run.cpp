/*
 * Runs a program as a child process with chosen standard streams and turns what it leaves behind
 * into strings a test can compare. runProgram collects the child's descriptors and signal state in
 * a SpawnSetup, spawns it, waits for it, and only then reads back the temporary files it wrote to.
 * Small owning classes release files, pipe ends and spawn objects on every way out, exceptions
 * included. captureOutput gathers stdio output within this process, and firstDifference compares
 * two texts by lines.
 */
#include "program_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testing_support {
namespace {

// A temporary file that is unlinked again when the object goes away.
class TempFile {
 public:
  TempFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/run-XXXXXX";
    // mkstemp replaces the six X's in place, so path_ names the created file from here on. The
    // descriptor is not kept, because the child and readFile open the file by name.
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) {
      throw std::system_error(errno, std::generic_category(), "mkstemp");
    }
    ::close(fd);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { ::unlink(path_.c_str()); }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// File actions and attributes for posix_spawn, released on every way out.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    // Ignored signals stay ignored across exec and the blocked mask is inherited, so without these
    // two sets the child would depend on how this process was started. They take effect only
    // through the flags set below.
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }

  void open(int fd, const std::string& path, int flags) {
    // The last argument is the mode for a newly created file; it plays no part while callers pass
    // no O_CREAT.
    posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), flags, 0);
  }
  void close(int fd) { posix_spawn_file_actions_addclose(&actions_, fd); }
  void dup(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
};

// Both ends of a pipe, closed when no longer needed and at the latest on destruction.
class Pipe {
 public:
  Pipe() {
    // Close-on-exec keeps the original ends out of every child, also one spawned by another thread
    // meanwhile. The duplicate made on descriptor 1 does not carry the flag.
    if (::pipe2(fds_, O_CLOEXEC) != 0) {
      throw std::system_error(errno, std::generic_category(), "pipe2");
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    closeReader();
    closeWriter();
  }

  int writer() const { return fds_[1]; }
  void closeReader() { closeEnd(0); }
  void closeWriter() { closeEnd(1); }

 private:
  // The -1 marks an end as closed, so the destructor cannot close a number that has since been
  // reused for another file.
  void closeEnd(int end) {
    if (fds_[end] >= 0) {
      ::close(fds_[end]);
      fds_[end] = -1;
    }
  }

  int fds_[2] = {-1, -1};
};

// Builds the null-terminated array that argv and envp need: two items give three pointers. They
// point into the strings, so items must outlive the result and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& items) {
  std::vector<char*> result;
  result.reserve(items.size() + 1);
  for (std::string& item : items) {
    result.push_back(item.data());
  }
  result.push_back(nullptr);
  return result;
}

// Splits text into lines, keeping whether the last one ended in a newline.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    // The + 1 keeps the newline in the line: "a\nb" gives "a\n" and "b", "a\n" gives one line, and
    // empty text gives none.
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

// A line in quotes with its newline spelled out, so trailing spaces and a missing newline show.
std::string visible(const std::string& line) {
  std::string shown = "\"";
  for (const char c : line) {
    shown += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return shown + "\"";
}

// A stdio stream writing into memory; the text is complete once the stream is closed.
class MemoryStream {
 public:
  MemoryStream() : file_(::open_memstream(&buffer_, &size_)) {
    if (file_ == nullptr) {
      throw std::system_error(errno, std::generic_category(), "open_memstream");
    }
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  ~MemoryStream() {
    close();
    std::free(buffer_);  // open_memstream's buffer is malloc'd
  }

  std::FILE* file() const { return file_; }
  std::string take() {
    // buffer_ and size_ are valid only after a flush or close, so the stream is closed before they
    // are read.
    close();
    return {buffer_, size_};
  }

 private:
  void close() {
    if (file_ != nullptr) {
      std::fclose(file_);
      file_ = nullptr;
    }
  }

  // Declared before file_, because members are initialised in this order and open_memstream is
  // handed the addresses of these two.
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

}  // namespace

std::string conditionName(Stdout out) {
  switch (out) {
    case Stdout::Capture:
      return "file";
    case Stdout::DevFull:
      return "dev_full";
    case Stdout::Closed:
      return "closed";
    case Stdout::BrokenPipe:
      return "broken_pipe";
  }
  return "unknown";
}

void PrintTo(Stdout out, std::ostream* os) {
  *os << conditionName(out);
}

ProgramRun runProgram(const std::string& path, const RunOptions& options) {
  TempFile outFile;
  TempFile errFile;
  SpawnSetup setup;
  setup.open(STDIN_FILENO, "/dev/null", O_RDONLY);
  setup.open(STDERR_FILENO, errFile.path(), O_WRONLY);

  std::optional<Pipe> pipe;
  switch (options.out) {
    case Stdout::Capture:
      setup.open(STDOUT_FILENO, outFile.path(), O_WRONLY);
      break;
    case Stdout::DevFull:
      setup.open(STDOUT_FILENO, "/dev/full", O_WRONLY);
      break;
    case Stdout::Closed:
      setup.close(STDOUT_FILENO);
      break;
    case Stdout::BrokenPipe:
      pipe.emplace();
      // Closed before the spawn, so that even the child's first write finds no reader.
      pipe->closeReader();
      setup.dup(pipe->writer(), STDOUT_FILENO);
      break;
  }

  std::vector<std::string> argv{path};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  std::vector<std::string> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    envp.emplace_back(*entry);
  }
  envp.insert(envp.end(), options.extraEnv.begin(), options.extraEnv.end());
  // Both vectors are complete by now; adding a string later could move the others and leave these
  // pointers dangling.
  auto argvPtrs = pointers(argv);
  auto envPtrs = pointers(envp);

  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, path.c_str(), setup.actions(), setup.attributes(),
                               argvPtrs.data(), envPtrs.data());
  // posix_spawn returns its error number, so the exception is built from rc and not from errno.
  if (rc != 0) {
    throw std::system_error(rc, std::generic_category(), "posix_spawn " + path);
  }
  if (pipe) {
    pipe->closeWriter();  // the child holds the only writer now
  }
  int status = 0;
  // A signal handler can interrupt the wait, which is then repeated. Waiting for this pid alone
  // keeps runs on different threads from reaping each other's child.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      throw std::system_error(errno, std::generic_category(), "waitpid");
    }
  }

  ProgramRun run;
  if (options.out == Stdout::Capture) {
    run.out = readFile(outFile.path());
  }
  run.err = readFile(errFile.path());
  // An exit with 3 gives exitCode 3 and termSignal 0; death by signal 9 leaves exitCode at -1 and
  // sets termSignal to 9.
  if (WIFEXITED(status)) {
    run.exitCode = WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    run.termSignal = WTERMSIG(status);
  }
  return run;
}

std::string captureOutput(const std::function<void(std::FILE*)>& print) {
  MemoryStream stream;
  print(stream.file());
  return stream.take();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  std::ostringstream content;
  // An empty file makes this insertion set failbit on content, but str() still returns the empty
  // string.
  content << in.rdbuf();
  return content.str();
}

std::string firstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) {
    return {};
  }
  const auto want = splitLines(expected);
  const auto got = splitLines(actual);
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) {
    ++i;
  }
  std::ostringstream message;
  message << "first difference at line " << (i + 1) << "\n";
  message << "  expected: " << (i < want.size() ? visible(want[i]) : "<end of output>") << "\n";
  message << "  actual:   " << (i < got.size() ? visible(got[i]) : "<end of output>") << "\n";
  message << "(" << want.size() << " expected lines, " << got.size() << " actual lines)";
  return message.str();
}

}  // namespace testing_support
