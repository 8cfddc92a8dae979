#include "driver/reply_output.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace driver {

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
  buf_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(replyFd, std::ios::out);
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
