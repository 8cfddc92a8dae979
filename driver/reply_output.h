// Standard output for replies alone: while one lives, whatever else writes to
// standard output (a library's chatter, a stray print) lands on standard error.
#pragma once

#include <ext/stdio_filebuf.h>

#include <memory>
#include <ostream>

namespace driver {

class ReplyOutput {
 public:
  ReplyOutput();
  ~ReplyOutput();
  ReplyOutput(const ReplyOutput&) = delete;
  ReplyOutput& operator=(const ReplyOutput&) = delete;

  // Where replies go: the real standard output (or std::cout when it could not be set apart).
  std::ostream& stream() { return out_ ? *out_ : fallback_; }

 private:
  int saved_ = -1;
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buf_;
  std::unique_ptr<std::ostream> out_;
  std::ostream& fallback_;
};

}  // namespace driver
