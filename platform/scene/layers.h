// The 32 layers: their names and which pairs of layers meet in physics.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

class Layers {
 public:
  Layers() { meets_.fill(~0u); }

  void setName(int layer, std::string name) { names_.at(layer) = std::move(name); }
  const std::string& name(int layer) const { return names_.at(layer); }
  // -1 when no layer has that name.
  int nameToLayer(std::string_view name) const {
    for (int i = 0; i < 32; ++i)
      if (!names_[i].empty() && names_[i] == name) return i;
    return -1;
  }
  // Mask with the bits of the named layers; unknown names add nothing.
  template <class... Names>
  std::uint32_t mask(Names... names) const {
    std::uint32_t m = 0;
    for (std::string_view n : {std::string_view(names)...})
      if (int l = nameToLayer(n); l >= 0) m |= 1u << l;
    return m;
  }

  void setMeet(int a, int b, bool meet) {
    auto set = [&](int x, int y) { meet ? meets_.at(x) |= 1u << y : meets_.at(x) &= ~(1u << y); };
    set(a, b);
    set(b, a);
  }
  bool meet(int a, int b) const { return (meets_.at(a) >> b) & 1u; }
  // Bit b of entry a: whether a meets b. Symmetric: setMeet sets both ways.
  const std::array<std::uint32_t, 32>& matrix() const { return meets_; }
  void reset() {
    names_ = {};
    meets_.fill(~0u);
  }

 private:
  std::array<std::string, 32> names_;
  std::array<std::uint32_t, 32> meets_;
};

}  // namespace eng
