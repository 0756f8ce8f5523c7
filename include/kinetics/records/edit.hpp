#pragma once
// Output editing of single values by the descriptors Iw, Fw.d, Ew.d, Gw.d and Aw.
// Each function appends exactly w characters; a value that does not fit fills the field
// with asterisks. Exactly halfway values are rounded away from zero.

#include <string>
#include <string_view>

namespace kin {

void edit_integer(std::string& out, long long value, int w);
void edit_fixed(std::string& out, double value, int w, int d);
void edit_exponent(std::string& out, double value, int w, int d);
void edit_general(std::string& out, double value, int w, int d);
void edit_character(std::string& out, std::string_view value, int w);

}  // namespace kin
