// A whole `kinetics fit` of one curve from the bytes of a CSV file: the file is read,
// checked and fitted (profiles left out, for speed), or refused with an InputError. A
// result that converged has finite parameters and a finite RSS.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "commands/fit_args.hpp"
#include "input/input.hpp"
#include "kinetics/analysis.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  static const std::string path = "/tmp/kin_fuzz_fit_" + std::to_string(getpid()) + ".csv";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const auto models = kin::analysis::models();
  kin::cli::FitArgs args;
  args.input.model = std::string(models[data[0] % models.size()].name);
  try {
    kin::cli::Assembly a = kin::cli::assemble_files(args, {path});
    a.options.profiles = false;
    a.options.programs_result = false;
    const kin::analysis::Result r = kin::analysis::analyse(a.problem, a.options);
    if (r.termination == kin::analysis::Termination::converged) {
      if (!std::isfinite(r.rss)) std::abort();
      for (const kin::analysis::ParameterResult& p : r.parameters)
        if (!std::isfinite(p.value)) std::abort();
    }
  } catch (const kin::cli::InputError&) {
  }
  return 0;
}
