#pragma once
// One of the programs' input data files as values: the settings record, the initial
// values and the observations. Read and written by the core's own layout code, so that a
// file the command writes is the file the program itself would write.

#include <string>
#include <vector>

#include "kinetics/analysis/analysis.hpp"

namespace kin {
struct DataFileLayout;
}

namespace kin::cli {

struct DataFileContent {
  const analysis::ModelInfo* program = nullptr;  // whose layout
  int nvar = 2;                  // values per observation in the file
  char time_letter = 'H';        // S, M, H or D
  char weight_letter = 'N';      // Y (B where the layout says so) for bisquare weighting
  double s0 = 0, second = 0;     // S0, and X0 or CI where the program has one
  std::vector<double> guesses;   // X(1..NP) as stored: negative where held fixed
  std::vector<double> t, c;      // observation columns 1 and 2, times in the file's unit
  // Columns 3 to nvar of each observation (none where nvar is 2): kept, though no fit uses them.
  std::vector<std::vector<double>> extra;
};

// Where a value of the file stands: its record (line) and the first character of its field.
struct FieldPlace {
  int record = 0, column = 0;
};
FieldPlace place_of_guess(const DataFileContent& set, size_t index);   // the initial values after S0 (and X0 or CI)
FieldPlace place_of_value(const DataFileContent& set, size_t row, size_t column);  // observation value, 0-based

// Reads a data file in the layout of `program`. Throws InputError naming the file, the
// record and the column of what could not be read.
DataFileContent read_data_set(const std::string& path, const analysis::ModelInfo& program);
DataFileContent parse_data_set(const std::string& text, const std::string& name, const analysis::ModelInfo& program);

// The exact text of the file for these values.
std::string data_set_text(const DataFileContent& set);

// The data-file layout of a law a program fits (InputError for another law).
const DataFileLayout& layout_of(const analysis::ModelInfo& program);

// The program's data file whose name this is (VARSIN.DAT, any case), else nullptr.
const analysis::ModelInfo* program_of_file_name(const std::string& path);

}  // namespace kin::cli
