#include "output/message_text.hpp"

#include <fmt/format.h>

namespace kin::cli {
namespace {

// The end of the longest prefix of `text` of at most `limit` bytes that does not end
// inside a UTF-8 sequence.
size_t cut_at(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '\n') out += "\\n";
    else if (ch == '\r') out += "\\r";
    else if (ch == '\t') out += "\\t";
    else if (u < 32 || u == 127) out += fmt::format("\\x{:02x}", u);
    else out += ch;
  }
  return out;
}

std::string quoted_input(std::string_view text, size_t limit) {
  const size_t end = cut_at(text, limit);
  return "\"" + printable(text.substr(0, end)) + (end < text.size() ? "...\"" : "\"");
}

std::string shortened(std::string_view text, size_t limit) {
  const size_t end = cut_at(text, limit);
  return std::string(text.substr(0, end)) + (end < text.size() ? " ..." : "");
}

}  // namespace kin::cli
