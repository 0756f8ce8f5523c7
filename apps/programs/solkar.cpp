// SOLKAR: binds the shared core to its variant table.
#include "console/run.hpp"
#include "variants.hpp"

int main() { return kin::program_main(kin::SOLKAR); }
