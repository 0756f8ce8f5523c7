/*
 * Declares the variant constants and gathers their addresses in one array.
 */
#pragma once
// The six programs' variant tables.

#include "console/variant.hpp"

namespace kin {

extern const Variant VARSO;
extern const Variant BRELKAN;
extern const Variant QUERVAL;
extern const Variant FADRIEL;
extern const Variant PIVRAXEN;
extern const Variant SOLKAR;

// Stores addresses, not copies; a variant declared above must also be added here to be listed.
inline constexpr const Variant* ALL_VARIANTS[] = {&VARSO, &BRELKAN, &QUERVAL, &FADRIEL, &PIVRAXEN, &SOLKAR};

}  // namespace kin
