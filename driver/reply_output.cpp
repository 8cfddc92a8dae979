#include "driver/reply_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace driver {

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

DescriptorBuffer::~DescriptorBuffer() {
  sync();
  ::close(fd_);
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (sync() != 0) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DescriptorBuffer::sync() {
  for (const char* p = pbase(); p < pptr();) {
    const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    p += n;
  }
  setp(buffer_, buffer_ + sizeof buffer_);
  return 0;
}

ReplyOutput::ReplyOutput() : fallback_(std::cout) {
  std::cout.flush();
  std::fflush(stdout);
  int replyFd = ::dup(STDOUT_FILENO);
  if (replyFd < 0) return;
  saved_ = ::dup(STDOUT_FILENO);
  if (saved_ < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    ::close(replyFd);
    if (saved_ >= 0) ::close(saved_);
    saved_ = -1;
    return;
  }
  buf_ = std::make_unique<DescriptorBuffer>(replyFd);
  out_ = std::make_unique<std::ostream>(buf_.get());
}

ReplyOutput::~ReplyOutput() {
  if (out_) out_->flush();
  out_.reset();
  buf_.reset();  // closes the reply descriptor
  std::cout.flush();
  std::fflush(stdout);
  if (saved_ >= 0) {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
}

}  // namespace driver
