#pragma once
// The machine-readable result of a fit. Scripts rely on these keys: add new ones, never
// rename or drop one. An open interval end, an undefined standard error or correlation
// is null. Keys keep the order in which they are written.

#include <nlohmann/json.hpp>

#include "commands/fit_args.hpp"
#include "kinetics/analysis.hpp"

namespace kin::cli {

nlohmann::ordered_json to_json(const analysis::Result& result, const Assembly& assembly);

// The files of an assembly as one string: the file, or the files joined by ", ".
std::string files_text(const Assembly& assembly);

}  // namespace kin::cli
