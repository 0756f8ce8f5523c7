#pragma once
// The records layer: formatted records, units, reading fields, safe file replacement.

#include "kinetics/records/failure.hpp"
#include "kinetics/records/file_io.hpp"
#include "kinetics/records/format.hpp"
#include "kinetics/records/input.hpp"
#include "kinetics/records/units.hpp"
