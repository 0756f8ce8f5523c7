// Fits one of the programs' input data files with their simplex search, with no console:
//   fit_data_file VARSIN.DAT          (the program from the file's name)
//   fit_data_file data.dat SOLKAR     (or named)
// Prints the parameters and how the search ended; exit 0 converged, 1 any other end,
// 2 bad input.

#include <cstdio>
#include <string>

#include "kinetics/datafile.hpp"
#include "kinetics/fit.hpp"
#include "kinetics/laws.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: fit_data_file FILE [PROGRAM]\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string base = path.substr(path.find_last_of('/') + 1);
  const kin::DataFileLayout* layout = kin::find_layout(argc == 3 ? argv[2] : base.c_str());
  if (!layout) {
    std::fprintf(stderr, "%s: no program reads this file; name one (VARSO ... SOLKAR)\n", path.c_str());
    return 2;
  }
  const kin::DataFileRead read = kin::load_data_file(*layout, path);
  if (!read.ok()) {
    std::fprintf(stderr, "%s\n", read.error->message().c_str());
    return 2;
  }
  const kin::FitData data = kin::fit_data(*layout, read.data);
  const kin::ModelOps& model = layout->model;
  const kin::SimplexResult r = kin::fit_model(model, data, read.data.X);

  std::printf("%s, %d observations\n", layout->program, read.data.NOBS);
  for (int J = 0; J < model.NP; ++J) std::printf("  %-5s = %.6g\n", layout->parameters[J], r.best[J]);
  std::printf("  RSS   = %.6g\n", r.value);
  std::printf("termination: %s after %d evaluations\n", kin::search_end_name(r.end), r.evaluations);
  return r.end == kin::SearchEnd::Converged ? 0 : 1;
}
