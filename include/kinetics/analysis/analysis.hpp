#pragma once
// The companion's analysis of progress curves: the least-squares optimum of the
// programs' objective, standard errors, profile-likelihood intervals, a verdict on what
// the data determine, the combinations they do determine, and AICc. No input or output:
// callers (the `kinetics` command, examples, tests) hand in curves and read a Result.
//
// This header is the contract the command and the batch front end are written against;
// extend it, do not change the meaning of what is here without updating every caller.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kin {
struct DataFileLayout;
}

namespace kin::analysis {

struct Warm;
struct CurveShape;

enum class ModelKind { growth, enzyme };

// The laws, in the order `kinetics models` lists them: the six programs' first.
enum class LawId { varso, brelkan, querval, fadriel, pivraxen, solkar, inactivation, product_inhibition };

// S[i] = S(t[i]) and, with dS given, dS[i*MAX_NP + j] = dS(t[i])/dp_j (curve_eval.hpp).
using CurveEvaluator = void (*)(const double* p, double s0, double second, std::span<const double> t,
                                std::span<const double> c, double* S, double* dS, Warm* warm);
// Appends start vectors for one saturation constant K of a curve's shape (starts.hpp).
using StartRule = void (*)(const CurveShape& shape, double second, double K, std::vector<std::vector<double>>& out);

// Where a simpler law lies inside this one: at the limit of one of its parameters.
struct Nesting {
  LawId simpler;
  std::string_view limit;  // "KI -> infinity"
  // The limit is an edge of the parameter space the fit is held to (kinact >= 0): the F
  // test's reference distribution is then the boundary mixture (extra_sum_of_squares).
  bool boundary = false;
};

// One rate law: the one entry that says everything the analysis and the command know of
// it (src/analysis/models.cpp holds the table).
struct ModelInfo {
  LawId id;
  std::string_view name;         // "varso", ..., "solkar", "inactivation", "product-inhibition"
  std::string_view program;      // "VARSO"; "" for a law no program fits
  ModelKind kind;
  std::string_view rate_law;     // one line of text for `kinetics models`
  std::string_view second;       // "X0", "CI" or "" when the model has no second concentration
  std::vector<std::string> parameters;  // in the programs' order: {"KS", "YLD", "Umax"}
  std::vector<std::string> units;       // the parameters' units, times in hours: {"mg/L", ...}
  std::string_view data_file;    // "VARSIN.DAT"; "" without a program
  std::string_view report_file;  // "VARSOUT.DAT"; "" without a program
  // The program's data-file layout, which holds the objective it fits (the zero function
  // and its slopes); nullptr for a law no program fits.
  const DataFileLayout* layout = nullptr;
  CurveEvaluator evaluate = nullptr;  // S(t) and its derivatives to full precision
  StartRule starts = nullptr;         // start values from the shape of a curve
  std::optional<Nesting> nests;       // the simpler law inside this one, if any
  // Whether the objective has valleys apart that a start may lead to (a finite inhibition
  // constant or none; activity lost during the assay or not): the optimum then races
  // more starts and solves each one aiming elsewhere than the leader to its end.
  bool several_valleys = false;
};

std::span<const ModelInfo> models();
// By name, any case ("VARSO" or "varso"); nullptr when there is no such model.
const ModelInfo* find_model(std::string_view name);
const ModelInfo& law(LawId id);

// One progress curve. Times are in hours (the caller converts), concentrations in the
// programs' units. Observations at time 0 equal to S0 are dropped by the caller.
struct Curve {
  std::string label;  // the file name, or "file:column" for one column of several
  double s0 = 0;
  double second = 0;  // X0 or CI; 0 when the model has none
  std::vector<double> t;
  std::vector<double> c;
};

enum class Weighting { none, bisquare };

// With bisquare weighting each curve has its own BSCALE (6 x its mean |residual|), as it
// would in a program run; the joint objective is the sum of the curves' objectives.
struct Problem {
  const ModelInfo* model = nullptr;
  std::vector<Curve> curves;
  // Per model parameter: common to all curves (true) or fitted per curve. Empty: all shared.
  std::vector<bool> shared;
  // Per model parameter: held at its value in `held` (a negative guess in a data file). Empty: none.
  std::vector<bool> fixed;
  // Per model parameter: the value a fixed one is held at (finite, >= 0); needed for every
  // fixed parameter, unused for the others.
  std::vector<double> held;
  Weighting weighting = Weighting::none;
};

struct Options {
  double level = 0.95;
  // Start values per model parameter (programs' order), e.g. a data file's guesses or
  // --start; empty: derived from the data. They are the programs' guesses for their
  // simplex; the optimum is sought from them, from the programs' result and from starts
  // derived from the data, whichever is best.
  std::vector<double> start;
  bool programs_result = true;  // run the programs' simplex first (ER, MAXCNT as they do)
  // Profile-likelihood intervals (the costly part). Without them the intervals and
  // verdicts are the linearised ones, estimate exp(+-t se) in log-parameters.
  bool profiles = true;
  // The profiles' ends at the programs' RSSCRIT as well (ParameterResult::profile_rsscrit),
  // which the reports show beside CONFINT; a caller that shows only the level's ends (a
  // batch summary) leaves them out: they are farther out and cost about as much again.
  bool rsscrit_intervals = true;
  // The residual diagnostics (each curve's runs test and lag-1 autocorrelation, the
  // lack-of-fit test): a caller that shows none of them leaves them out.
  bool diagnostics = true;
  // An end is open when the profile stays under its threshold out to open_factor beyond
  // the data's scales: a concentration constant open_factor times the largest
  // concentration measured (or below the smallest), a rate that would use the substrate
  // up within 1/open_factor of the first observation's time (or hardly at all).
  double open_factor = 1e4;
};

enum class Termination { converged, iteration_limit, failed };
enum class Verdict { determined, one_sided, not_determined };
// An estimate that ran off to a limit of the law (see limits.hpp): no result as a number.
enum class Limit { none, infinity, zero };

std::string_view to_string(Termination);  // "converged", "iteration limit", "failed"
std::string_view to_string(Verdict);      // "determined", "one-sided", "not determined"
std::string_view to_string(Limit);        // "", "infinity", "zero"

// A profile interval; an open end has no value.
struct Interval {
  std::optional<double> lower, upper;
};

struct ParameterResult {
  std::string name;  // "KS", or "KS[label]" for a per-curve parameter of a joint fit
  std::string unit;
  double value = 0;          // where the optimum stopped, even when it ran off (for plots)
  std::optional<double> se;  // none where the Jacobian is singular in this direction
  // At RSS (1 + F(level; 1, n-p)/(n-p)). The verdict follows its ends: determined when
  // both are closed, one-sided when one is, not determined when neither.
  Interval profile;
  Interval profile_rsscrit;  // at the programs' RSSCRIT, for a side-by-side view of CONFINT
  Verdict verdict = Verdict::not_determined;
  bool fixed = false;
  Limit limit = Limit::none;  // the estimate ran off: value is no result
  std::string limiting;       // then the limiting behaviour in words: "the curve is first order"
  std::string se_reason;      // why there is no standard error, in words
  // Whether the SE summarises the profile interval: not where one side of it is more than
  // twice the other (or open); read the interval then.
  bool se_fair = true;
};

// A combination of parameters the data determine: a power product ("Umax/KS", "KM*KI")
// or one of the law's apparent constants at the curves' inhibitor concentration
// ("VM/(1 + CI/KU)", named "apparent VM"). Listed only when some parameter is not
// determined, and only once its own profile (the objective minimised with the
// combination held) gives a closed interval, the interval given here. Candidates: the
// apparent constants, the first-order rate constant where the concentration constant
// runs off, and the simplest products spanning the well-determined directions of the
// Hessian (searched for at most 10 free parameters); none repeats the ones before it.
struct Combination {
  std::string expression;
  std::string unit;
  double value = 0;
  Interval interval;
  std::string name;  // "apparent VM", "apparent KM", "first-order rate constant"; empty for other products
};

struct CurveResult {
  std::string label;
  int n = 0;  // observations fitted
  double rss = 0;
  double s0 = 0, second = 0;
  // The residuals (measured - model) in time order: the runs of their signs (zeros left
  // out) with the exact one-sided p-value of so few runs in a random order given the
  // counts of each sign (none without both signs: then the curve lies to one side of all
  // its observations, which no order of signs tests), and their lag-1 autocorrelation
  // (none for fewer than 3 or all equal).
  int runs = 0, positive = 0, negative = 0;
  std::optional<double> runs_p{};
  std::optional<double> autocorrelation{};
  bool one_sided() const { return positive + negative >= 2 && (positive == 0 || negative == 0); }
};

// The lack-of-fit F test from replicates: observations at equal times on curves of equal
// conditions (S0 and X0 or CI) give the pure error; the rest of the RSS is lack of fit.
struct LackOfFit {
  int groups = 0;  // sets of replicate curves
  double pure_error = 0, lack_of_fit = 0;
  int pure_df = 0, lack_df = 0;
  double F = 0, p_value = 1;
};

// The programs' own simplex result on the same objective (single curves of at most 100
// observations; none for a joint fit). A failed contraction shrinks by 0.5, the answer
// the programs' scale dialogue suggests.
struct ProgramsResult {
  std::vector<double> parameters;  // programs' order
  double rss = 0;
  Termination termination = Termination::failed;
};

struct Result {
  Termination termination = Termination::failed;
  std::string message;  // why, when not converged
  int n = 0, p = 0;     // observations and free parameters
  // aicc = n ln(RSS/n) + 2k + 2k(k+1)/(n-k-1), k = p + 1 (the error variance counts);
  // infinite when n <= k + 1.
  double rss = 0, aicc = 0;
  std::optional<ProgramsResult> programs;
  double rss_excess_percent = 0;  // programs' RSS above the optimum, in percent
  // In the programs' order, a per-curve parameter once per curve, fixed ones in place.
  std::vector<ParameterResult> parameters;
  // Square, in the order of parameters; none where undefined (fixed, or no standard error).
  std::vector<std::vector<std::optional<double>>> correlation;
  std::vector<Combination> combinations;
  std::vector<CurveResult> curves;
  // Where replicates exist and the fit is unweighted.
  std::optional<LackOfFit> lack_of_fit;
};

Result analyse(const Problem& problem, const Options& options);

// The model's concentrations at the given times (hours) for one curve's settings and one
// set of parameters (programs' order), solved to full precision: for plots and tests.
std::vector<double> concentrations(const ModelInfo& model, std::span<const double> parameters,
                                   double s0, double second, std::span<const double> t);

// The extra-sum-of-squares F test of a nested pair: the simpler model (rss0, p0) inside the
// richer (rss1, p1), n observations. Returns F and its upper-tail p-value: against
// F(p1 - p0, n - p1), or with boundary (the simpler law at an edge of the richer one's
// parameters, kinact = 0) against the mixture that edge gives: for one extra parameter
// half the fits land on the edge (F = 0) and half follow F(1, n - p1), so p is half the
// plain one (the plain reference would double it, the test losing power for nothing).
struct FTest {
  double F = 0, p_value = 1;
  bool boundary = false;  // the boundary mixture was the reference
};
FTest extra_sum_of_squares(double rss0, int p0, double rss1, int p1, int n, bool boundary = false);

}  // namespace kin::analysis
