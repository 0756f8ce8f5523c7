#pragma once
// SIGNON: the program's banner, a framed box with its name and a short description,
// held on the screen until Enter.

#include <string>

#include "console/variant.hpp"

namespace kin {

// The banner's record format for a program.
std::string banner_format(const Variant& v);

void SIGNON(const Variant& v, Console& con);

}  // namespace kin
