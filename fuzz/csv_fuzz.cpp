// The command's CSV reader on arbitrary text: a table or an InputError, never a read
// outside the text; every number it takes is finite and the one the cell rules read,
// and every message is one printable line of bounded length.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "input/csv_table.hpp"
#include "input/input.hpp"

namespace {

void check_message(const std::string& message) {
  if (message.empty() || message.size() > 2000) std::abort();
  for (unsigned char c : message)
    if (c < 32 || c == 127) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const kin::cli::CsvTable table = kin::cli::parse_csv(text, "fuzz.csv");
    for (const kin::cli::CsvRow& row : table.rows) {
      if (row.line < 1) std::abort();
      if (row.numbers.size() != row.cells.size()) std::abort();
      for (size_t i = 0; i < row.cells.size(); ++i) {
        const std::optional<double> v = kin::cli::read_number(row.cells[i]);
        if (v && !std::isfinite(*v)) std::abort();
        // A number the split read on the way is the one the rules read from the cell.
        if (kin::cli::row_number(row, i, {}) != v) std::abort();
      }
    }
  } catch (const kin::cli::InputError& e) {
    check_message(e.what());
  }
  return 0;
}
