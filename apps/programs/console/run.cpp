#include "console/run.hpp"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "console/banner.hpp"
#include "console/front.hpp"
#include "console/pause.hpp"
#include "console/report.hpp"
#include "console/run_state.hpp"
#include "console/search_screen.hpp"
#include "kinetics/datafile/fit_data.hpp"
#include "kinetics/records/failure.hpp"
#include "console/keyboard.hpp"

namespace kin {
namespace {

// The switches from the answers. The answers read in either case, as the time letters do
// (the fit's weighting is taken with its data when the menu ends); the letters themselves
// stay as typed, but for the weighting answer Y or N, which the report shows as B or N
// (SOLKAR's report shows its own letter as typed).
void take_switches(RunState& run) {
  run.debug = std::toupper(static_cast<unsigned char>(run.DEBUG)) == 'Y';
  if (!run.variant.file.weight_letter_is_b) run.settings.WEIGHT = run.fit.weighted ? 'B' : 'N';
}

// The flags of negative guesses and the starting value of the objective.
void prepare_fit(RunState& run, RunObjective& objective, Console& con) {
  run.X = run.settings.X;
  for (int J = 0; J < run.settings.NP; ++J)
    if (run.X[J] < 0) run.IFLAG[J] = 1;
  const double start = objective.value(run.X);
  write(con.screen, "(1X,' STARTING ERROR FUNCTION VALUE: ',G12.4)", {start});
  objective.work().NCOUNT = 0;
}

// The search with its progress on the screen; the limit and a failed root search end
// the run without a report.
void search(RunState& run, RunObjective& objective, Console& con) {
  ScreenSearch screen(run.variant, run.debug, con);
  run.search = simplex(objective.function(), run.X, run.settings.NP, run.fixed(), SimplexOptions{}, &screen);
  if (run.search.end == SearchEnd::EvaluationLimit) stop_run(EXIT_NO_REPORT);
  if (run.search.end == SearchEnd::ObjectiveNotFinite) stop_non_convergence(con);
}

void fit_and_report(RunState& run, Console& con) {
  SIGNON(run.variant, con);
  FRONT(run, con);
  // The objective needs at least one observation: a fit of none would report the initial
  // guesses as results.
  if (run.fit.NOBS <= 0) fail_run(" *** NO OBSERVATIONS TO FIT: THE INPUT DATA FILE IS SAVED");
  take_switches(run);
  RunObjective objective(run.variant, run.fit, run.debug, con);
  prepare_fit(run, objective, con);
  search(run, objective, con);
  write_report(run, objective, con);
}

// The real screen. The first write that fails (a full disk, a file size limit) is said once
// on standard error and ends the run with status 2, like an error report: the unwinding
// discards a replacement not yet committed, so every file is the old one or the new one.
// A closed pipe never gets here: SIGPIPE ends the program first.
class Screen : public FdUnit {
 public:
  Screen(int fd, const char* program) : FdUnit(fd), program_(program) {
    for (char& c : program_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  void flush() override {
    FdUnit::flush();
    if (error() == 0 || told_) return;
    told_ = true;
    const std::string line = program_ + ": cannot write the screen: " + std::strerror(error()) + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    throw RunEnd(EXIT_ERROR, "");
  }

 private:
  std::string program_;
  bool told_ = false;
};

}  // namespace

int run_program(const Variant& v, LineSource& source, OutUnit& screen, bool fast_search) {
  Keyboard keyboard(source, screen);
  Console con{screen, keyboard};
  int status = EXIT_REPORT_WRITTEN;
  std::string report;
  try {
    RunState run(v);
    run.fit.fast_search = fast_search;
    fit_and_report(run, con);
  } catch (const RunEnd& end) {
    report = end.report();
    status = end.status();
  } catch (const std::exception& e) {
    // A fault of the program itself: still one line and a defined status, never a crash.
    report = std::string(" *** INTERNAL ERROR: ") + e.what();
    status = EXIT_ERROR;
  }
  try {
    if (!report.empty()) write(screen, "(A)", {std::string_view(report)});
    screen.flush();
  } catch (const RunEnd& end) {
    status = end.status();  // the screen failed after all the run did
  }
  return status;
}

int program_main(const Variant& v) {
  install_interrupt_handlers();
  FdLineSource keyboard(STDIN_FILENO);
  Screen screen(STDOUT_FILENO, v.file.program);
  return run_program(v, keyboard, screen);
}

}  // namespace kin
