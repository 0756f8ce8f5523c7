#pragma once
// Names and letters read without regard to case: program and file names, model names,
// units and answers. ASCII only, as the data files and the command's words are: a plain
// test, whatever locale a host process (Python, say) has set.

#include <algorithm>
#include <string>
#include <string_view>

namespace kin {

inline char lower_letter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lower_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower_letter(c);
  return out;
}

inline bool same_any_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lower_letter(x) == lower_letter(y); });
}

}  // namespace kin
