// The input data file loader of every program on arbitrary file text: it loads or ends the
// run with a one-line report, never touching anything outside the table. A file it loads
// is written back and must load again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/data_file.hpp"
#include "console/run_state.hpp"
#include "kinetics/records/failure.hpp"
#include "kinetics/records/units.hpp"
#include "variants.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const kin::Variant& v = *kin::ALL_VARIANTS[data[0] % 6];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  kin::RunState run(v);
  kin::StringLineSource source(text);
  try {
    kin::read_run_data(run, source, v.file.file_name);
  } catch (const kin::RunEnd& end) {
    if (end.status() != kin::EXIT_ERROR || end.report().empty()) std::abort();
    for (unsigned char c : end.report())
      if (c < 32 || c >= 127) std::abort();
    return 0;
  }
  if (run.settings.NOBS > kin::MAXOBS || run.settings.NVAR > kin::MAXVAR) std::abort();
  run.settings.NP = v.file.model.NP;
  // What the program saves it must read back; from the second save on the records stay
  // the same (the first save rounds, and may change the form of a G field: 9999.7 in G12.4
  // is saved as 10000. and then as 0.1000E+05).
  auto resave = [&v](const std::string& text) {
    kin::RunState again(v);
    kin::StringLineSource back(text);
    try {
      kin::read_run_data(again, back, v.file.file_name);
    } catch (const kin::RunEnd&) {
      std::abort();
    }
    again.settings.NP = v.file.model.NP;
    return kin::data_file_text(again);
  };
  const std::string saved = kin::data_file_text(run);
  const std::string second = resave(saved);
  if (resave(second) != second) std::abort();
  return 0;
}
