#pragma once
// Input editing: fixed-column fields of the data files, the (I2) and (A1) keyboard
// reads and free-form values. Each parser returns no value for text that cannot be read;
// non-finite numbers and values out of the range of their type are unreadable.

#include <optional>
#include <string_view>

namespace kin {

// A real field of fixed width: blanks are ignored, an all-blank field reads as zero, and
// a field of digits alone (no decimal point, no exponent) has its last d digits as the
// fraction. Accepts E or D exponents
// and the exponent written as a bare sign and digits (0.1000+100).
std::optional<double> read_real_field(std::string_view field, int d);

// An integer field of fixed width: blanks ignored, all blank reads as zero.
std::optional<int> read_integer_field(std::string_view field);

// The field of columns [first, first+width) of a line; a short line is padded with blanks.
std::string_view field_of(std::string_view line, size_t first, size_t width);

// The first value of a free-form line (values separated by blanks or a comma).
// An empty or all-blank line gives no token: the read goes on with the next line.
bool is_blank_line(std::string_view line);
std::string_view first_free_token(std::string_view line);
std::optional<double> read_free_real(std::string_view line);
std::optional<int> read_free_integer(std::string_view line);

}  // namespace kin
