// The reader of the programs' report files on arbitrary bytes, for each model: the
// model's parameters, finite, or an InputError.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "input/input.hpp"
#include "input/report_reader.hpp"
#include "kinetics/analysis.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string path = "/tmp/kin_fuzz_report_" + std::to_string(getpid()) + ".DAT";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const kin::analysis::ModelInfo& model = kin::analysis::models()[data[0] % kin::analysis::models().size()];
  try {
    const std::vector<double> values = kin::cli::read_report_parameters(path, model);
    if (values.size() != model.parameters.size()) std::abort();
    for (double v : values)
      if (!std::isfinite(v)) std::abort();
  } catch (const kin::cli::InputError&) {
  }
  return 0;
}
