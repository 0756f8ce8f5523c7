#pragma once
// The six programs as the tests meet them, in the order of ALL_VARIANTS: each variant with
// its binary's name, its files and its bundled example.

#include <ostream>
#include <string>
#include <vector>

#include "variants.hpp"

namespace kin::test {

struct Program {
  const Variant* variant;
  std::string name;  // lower-case: the binary and the folder of its example
  std::string data_file;
  std::string report_file;
  std::string example;  // the example input data file
};

inline void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const std::vector<Program>& all_programs();

// The program of a lower-case name ("varso"); a name of none fails the test that asks.
const Program& program_named(const std::string& name);

// The number of the menu selection that sets or shows `role`; 0 when the menu has none.
int selection_of(const Program& p, Role role);

}  // namespace kin::test
