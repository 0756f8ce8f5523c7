/*
 * Prepares text for failure messages: the system's reason in capitals, and quoted text with
 * unprintable bytes replaced.
 */
#include "kinetics/records/failure.hpp"

#include <cctype>
#include <cstring>

namespace kin {

std::string system_reason(int errnum) {
  std::string s = std::strerror(errnum);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string quoted_text(const std::string& text, size_t limit) {
  std::string s;
  for (size_t i = 0; i < text.size() && i < limit; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    s += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  }
  // The dots come on top of the limit, so the result can reach limit + 3 characters.
  if (text.size() > limit) s += "...";
  return s;
}

}  // namespace kin
