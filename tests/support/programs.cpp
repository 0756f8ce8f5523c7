/*
 * Builds the list of programs from ALL_VARIANTS once, on first use, and answers lookups by name
 * and by menu role from it.
 */
#include "support/programs.hpp"

#include <cctype>
#include <stdexcept>

#include "support/program_run.hpp"

namespace kin::test {

const std::vector<Program>& all_programs() {
  static const std::vector<Program> all = [] {
    std::vector<Program> out;
    for (const Variant* v : ALL_VARIANTS) {
      std::string name = v->file.program;
      // The cast to unsigned char matters because tolower is undefined for negative values other
      // than EOF.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.push_back({v, name, v->file.file_name, v->file.report_name, source_file("examples/" + name + "/" + v->file.file_name)});
    }
    return out;
  }();
  return all;
}

// The reference points into the static list, so it stays valid after the call.
const Program& program_named(const std::string& name) {
  for (const Program& p : all_programs())
    if (p.name == name) return p;
  throw std::invalid_argument("no program named " + name);
}

int selection_of(const Program& p, Role role) {
  for (const MenuRow& row : p.variant->menu)
    if (row.role == role) return row.number;
  return 0;
}

}  // namespace kin::test
