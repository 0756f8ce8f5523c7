#pragma once
// Record formats: a format such as (1X,' STARTING ERROR FUNCTION VALUE: ',G12.4) is parsed
// once and then drives the editing of a list of items into text records.

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kin {

// One item of a write list: a double-precision real, a 32-bit integer or a
// fixed-length character value.
using Item = std::variant<double, int, std::string_view>;

// Every record ends in carriage return and line feed, on the screen and in every file.
inline constexpr std::string_view RECORD_END = "\r\n";

namespace detail {
struct Node {
  enum Kind { Literal, Skip, Slash, Dollar, Fixed, General, Integer, Character, Group };
  Kind kind = Literal;
  int repeat = 1;  // repeat count of descriptors, groups and literals; count of X and /
  int w = 0;
  int d = 0;
  std::string text;           // literal text
  std::vector<Node> children; // group items
};
}  // namespace detail

// A parsed record format. Malformed format text is a programming error (std::logic_error).
class Format {
 public:
  explicit Format(std::string_view text);
  const std::vector<detail::Node>& items() const { return items_; }
  std::string_view text() const { return text_; }

 private:
  std::string text_;
  std::vector<detail::Node> items_;
};

// The parsed form of a format literal, parsed on first use and kept for the run.
const Format& format_of(const char* text);

// Edits `items` under `format` and appends the records to `out`. Returns true when the
// last record was left open by $ (a prompt).
bool edit_records(std::string& out, const Format& format, std::span<const Item> items);

}  // namespace kin
