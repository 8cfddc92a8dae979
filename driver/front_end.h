// What runs frames for the driver: the window draws and takes input around each
// frame, the headless front end just runs it. The driver knows front ends only
// through this interface.
#pragma once

#include <optional>
#include <string>

namespace eng {
class World;
}

namespace driver {

class FrontEnd {
 public:
  virtual ~FrontEnd();
  virtual void runFrame(eng::World& world, float dt) = 0;
  // Saves the last frame as PNG: nullopt on success, else what went wrong.
  virtual std::optional<std::string> screenshot(const std::string& file) = 0;
};

class HeadlessFrontEnd final : public FrontEnd {
 public:
  void runFrame(eng::World& world, float dt) override;
  std::optional<std::string> screenshot(const std::string& file) override;
};

}  // namespace driver
