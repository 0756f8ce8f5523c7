#pragma once
// Text from a file or a name put into a message or a comment line: control bytes shown
// as escapes, so a header cannot retitle the terminal nor a name start a line of its
// own, and quoted input kept to a few dozen characters, so a 60 MB cell is no 60 MB line.

#include <cstddef>
#include <string>
#include <string_view>

namespace kin::cli {

// Every control byte (below 32, and 127) as \n, \r, \t or \xNN; other bytes, UTF-8
// among them, as they are. Printable text stays as it is, so it may be applied twice.
std::string printable(std::string_view text);

// The first `limit` characters of `text`, printable, in double quotes, with "..." inside
// the quotes where the text goes on. A character is never cut in the middle.
inline constexpr size_t QUOTED_LIMIT = 40;
std::string quoted_input(std::string_view text, size_t limit = QUOTED_LIMIT);

// At most `limit` characters of a message, with " ..." where it was cut.
std::string shortened(std::string_view text, size_t limit);

}  // namespace kin::cli
