#pragma once
// The records layer: formatted records, units, reading fields, safe file replacement.

#include "core/records/failure.hpp"
#include "core/records/file_io.hpp"
#include "core/records/format.hpp"
#include "core/records/input.hpp"
#include "core/records/units.hpp"
