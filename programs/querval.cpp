// QUERVAL: binds the shared core to its variant table.
#include "core/console/run.hpp"
#include "programs/variants.hpp"

int main() { return kin::program_main(kin::QUERVAL); }
