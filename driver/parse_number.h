// A number that is the whole of a piece of text (a command's argument, an option's value), nothing before
// or after it.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace driver {

template <class T>
bool parseWhole(std::string_view s, T& out) {
#if !defined(__cpp_lib_to_chars)
  // The browser build's library reads only integers with from_chars. strtod reads the same decimal and
  // "inf"/"nan" forms once the ones it takes beyond those (blanks, a plus sign, hexadecimal) are refused.
  if constexpr (std::is_floating_point_v<T>) {
    if (s.empty() || s.find_first_of(" \t\n\v\f\r+xXpP") != std::string_view::npos) return false;
    const std::string text(s);
    char* end = nullptr;
    errno = 0;
    // Read at the target's own width, so that what overflows a float is refused rather than made infinite.
    const T v = std::is_same_v<T, float> ? std::strtof(text.c_str(), &end) : std::strtod(text.c_str(), &end);
    if (errno == ERANGE || end != text.c_str() + text.size()) return false;
    out = v;
    return true;
  } else
#endif
  {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
  }
}

}  // namespace driver
