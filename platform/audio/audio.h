// The audio mixer with named float parameters and the sources that play sounds.
#pragma once

namespace eng {

class Audio {
 public:
  explicit Audio(bool headless);
  ~Audio();

 private:
  bool headless_;
};

}  // namespace eng
