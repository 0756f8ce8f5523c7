#pragma once
// `kinetics batch`: every curve of many files fitted independently on all cores, one CSV
// row each; `--shard K/N` takes one slice for one machine of many.

#include <CLI/CLI.hpp>

namespace kin::cli {

void register_batch(CLI::App& app);

}  // namespace kin::cli
