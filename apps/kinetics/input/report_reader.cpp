/*
 * Recovers a model's parameters from the text of a report. read_report_parameters passes the first
 * line with an equals sign after the heading to pairs_of, then picks the values from its map in
 * the model's order. Both sides are upper-cased, so the case of names does not matter.
 */
#include "input/report_reader.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <map>

#include "input/csv_table.hpp"
#include "input/input.hpp"

namespace kin::cli {
namespace {

std::string upper(std::string s) {
  // toupper is undefined for negative char values, hence the cast.
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// "KS=    33.30       Umax=    5.199" as upper-case names and values.
std::map<std::string, double> pairs_of(const std::string& line) {
  std::map<std::string, double> out;
  size_t at = 0;
  while ((at = line.find('=', at)) != std::string::npos) {
    // Walks back from the equals sign over letters and digits, so the name must touch it: "KS ="
    // yields an empty name and is dropped.
    size_t begin = at;
    while (begin > 0 && std::isalnum(static_cast<unsigned char>(line[begin - 1]))) --begin;
    const std::string name = upper(line.substr(begin, at - begin));
    const char* start = line.c_str() + at + 1;
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    // end equals start when no number follows. A repeated name keeps its last value.
    if (!name.empty() && end != start && std::isfinite(value)) out[name] = value;
    at = at + 1;
  }
  return out;
}

}  // namespace

std::vector<double> read_report_parameters(const std::string& path, const analysis::ModelInfo& model) {
  // Read as every input is: a folder, a pipe nobody writes to or a device of endless
  // bytes is refused, not waited on.
  std::istringstream in(read_text_file(path, MAX_FILE, "a report file"));
  std::string line;
  int number = 0;
  bool heading = false;
  while (std::getline(in, line)) {
    ++number;
    if (line.find("OPTIMIZED PARAMETER ESTIMATES") != std::string::npos) {
      heading = true;
      continue;
    }
    if (!heading || line.find('=') == std::string::npos) continue;
    const std::map<std::string, double> found = pairs_of(line);
    std::vector<double> values;
    for (const std::string& name : model.parameters) {
      auto it = found.find(upper(name));
      // The first line with an equals sign decides; later lines are not tried.
      if (it == found.end())
        throw InputError(path, number, 1, "no value of " + name + ": not a " + std::string(model.program) + " report?");
      values.push_back(it->second);
    }
    return values;
  }
  throw InputError(path, 0, 0, "no OPTIMIZED PARAMETER ESTIMATES: not a report file of the programs");
}

}  // namespace kin::cli
