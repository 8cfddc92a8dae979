// Standard output for replies alone: while one lives, whatever else writes to
// standard output (a library's chatter, a stray print) lands on standard error.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>

namespace driver {

// A buffered stream buffer over a file descriptor it owns (the standard streams open none).
class DescriptorBuffer final : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd);
  ~DescriptorBuffer() override;
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  int fd_;
  char buffer_[8192];
};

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
  std::unique_ptr<DescriptorBuffer> buf_;
  std::unique_ptr<std::ostream> out_;
  std::ostream& fallback_;
};

}  // namespace driver
