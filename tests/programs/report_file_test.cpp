// Complete report files of scripted runs, byte for byte. Every number of the expected
// texts comes from a separate calculation here: the models' integrated rate equations
// solved by a plain bisection in long double, the residuals, the sums of squares, the
// bisquare weights and the curve times. Parameters are held fixed by negative guesses
// (QUERVAL frees one that the data cannot see), so the search ends at the initial guesses.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/program_run.hpp"
#include "support/reference_edit.hpp"

namespace kin::test {
namespace {

using ref::G12;

std::string G15(double v) { return ref::G(15, 6, v); }

// FY in the falling orientation: positive below the root, negative above it.
using ZeroFunction = std::function<long double(long double S, long double t)>;

// Finds the S between 0 and S0 where FY vanishes at time t, in hours. Only midpoints are
// evaluated, so the logarithm at S = 0 is not taken. At t = 0 FY is positive for every S below S0,
// so lo climbs to the upper end and the result is S0.
double solve(const ZeroFunction& FY, double S0, double t) {
  long double lo = 0, hi = S0;
  for (int k = 0; k < 200; ++k) {
    const long double mid = (lo + hi) / 2;
    // Once the midpoint rounds to one of the ends, long double cannot divide the bracket further.
    if (mid == lo || mid == hi) break;
    (FY(mid, t) > 0 ? lo : hi) = mid;
  }
  return static_cast<double>((lo + hi) / 2);
}

std::string lines(std::initializer_list<std::string> ls) {
  std::string out;
  for (const std::string& l : ls) out += l + "\r\n";
  return out;
}

// A value with `digits` significant figures, as typed into the data file.
std::string typed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  std::string s = buf;
  // Whole numbers get a trailing point: 100 becomes "100." and 50400 with six digits "50400.".
  // Values have to stay in the range where %g writes no exponent, or the point would land behind
  // the exponent.
  if (s.find('.') == std::string::npos) s += '.';
  return s;
}

// Right-justifies s in w columns. The text must not be longer than w, because the difference is
// unsigned and would wrap.
std::string field(const std::string& s, int w) { return std::string(static_cast<size_t>(w) - s.size(), ' ') + s; }

// One scripted run: the fields feed both the data file that the program reads and the report
// expected from it, so both sides move together. The literal numbers in head and intervals do not
// follow and have to be changed by hand.
struct Case {
  const char* program;
  const char* data_file;
  const char* report_file;
  std::vector<double> initial;  // S0, [X0 or CI], guesses, as in the data file
  // The time-unit letter comes first and the weighting letter second, except for solkar, whose
  // record has them the other way round. The third char holds the terminator, as the pair is
  // printed with %s.
  char letters[3];              // the two letters of the settings record
  double TFAC;                  // as the program derives it from the time-unit letter
  const char* TLABEL;
  // Also picks the column width in data_file: 6 digits go into columns of 15, any other count into
  // columns of 12.
  int obs_digits;               // significant figures of an observation record
  std::vector<double> times;    // in the user's unit
  ZeroFunction FY;
  bool weighted;
  std::string (*head)(const Case&);  // the title to the regime note
  std::string intervals;        // the CONFINT section, worked out below
};

// Offsets added to the curve, one per observation by index, so a case can have at most 15 times.
const double NOISE[] = {0.31, -0.27, 0.12, -0.44, 0.08, 0.5, -0.15, 0.22, -0.36, 0.05, 0.41, -0.09, 0.18, -0.25, 0.33};

struct Fit {
  std::vector<double> obs, calc, res;
  double rss = 0;
};

// Takes the model's own curve plus NOISE as observations and derives the residuals and the sum of
// squares from them. It does not touch head or intervals, so querval() can call it while these are
// still unset, and repeated calls give the same numbers.
Fit fit_of(const Case& c) {
  Fit f;
  const double S0 = c.initial[0];
  for (size_t i = 0; i < c.times.size(); ++i) {
    const double t = c.times[i] * c.TFAC;
    f.calc.push_back(solve(c.FY, S0, t));
    // The observation is rounded as the data file will show it and read back, so the residual
    // matches what the program can see. A calculated 87.654321 plus 0.31 is typed as 87.96 and
    // leaves a residual of 0.305679, not 0.31.
    f.obs.push_back(std::strtod(typed(f.calc[i] + NOISE[i], c.obs_digits).c_str(), nullptr));
    f.res.push_back(f.obs[i] - f.calc[i]);
  }
  const size_t n = f.res.size();
  double sumabs = 0;
  for (double r : f.res) sumabs += std::fabs(r);
  for (size_t i = 0; i < n; ++i) {
    double w = 1;
    if (c.weighted) {
      // The scale is six times the mean absolute residual. A residual equal to the mean has u =
      // 1/6 and weight (35/36)^2, about 0.945. Beyond the scale the weight is set to 0, since the
      // formula would rise again there.
      const double u = f.res[i] / (6 * sumabs / n);
      w = std::fabs(u) > 1 ? 0 : (1 - u * u) * (1 - u * u);
    }
    f.rss += w * f.res[i] * f.res[i];
  }
  return f;
}

std::string data_file(const Case& c, const Fit& f) {
  char rec[32];
  std::snprintf(rec, sizeof rec, " %5zu%5d%5d%s", c.times.size(), std::string(c.program) == "solkar" ? 2 : 3, 2,
                c.letters);
  std::string text = std::string(rec) + "\r\n";
  for (double v : c.initial) text += " " + field(typed(v, 6), 15) + "\r\n";
  const int w = c.obs_digits == 6 ? 15 : 12;
  for (size_t i = 0; i < c.times.size(); ++i)
    text += " " + field(typed(c.times[i], 6), w) + field(typed(f.obs[i], c.obs_digits), w) + "\r\n";
  return text;
}

std::string title(const std::string& program_line) {
  return lines({"            S I M P L E X   O P T I M I Z A T I O N", "", " " + program_line,
                "     " + std::string(60, '-')});
}

// The settings block: the counts, the concentrations, the guesses and the weighting letter.
std::string settings(int NOBS, int NP, const std::vector<std::pair<std::string, double>>& concs,
                     const std::vector<std::pair<std::string, double>>& guesses, const std::string& weight_label,
                     char weight) {
  // Guesses are printed with their sign, so a held parameter shows as -5.000 here and as 5.000 in
  // the optimized line. The labels come without their first blank, which is added in front of
  // each.
  std::string s = lines({"", "                     INPUT SETTINGS", "                     --------------", "",
                         "  1)  THE NUMBER OF OBSERVATIONS (MAX 60)      :  " + ref::I(10, NOBS),
                         "  2)  THE NUMBER OF PARAMETERS TO DETERMINE    :  " + ref::I(10, NP),
                         "  3)  THE NUMBER OF VARIABLES (X,Y,Z,. . .)    :  " + ref::I(10, 2), ""});
  for (auto& [label, v] : concs) s += " " + label + G12(v) + "\r\n";
  s += lines({"", "                  INITIAL GUESSES OF PARAMETERS ", "                  ----------------------------- "});
  for (auto& [label, v] : guesses) s += " " + label + G12(v) + "\r\n";
  // The letter is the report's own B or N, not necessarily the one in the data file: fadriel's
  // file says Y and its report B.
  s += " " + weight_label + weight + "\r\n" + lines({"", "", ""});
  return s;
}

std::string optimized(const std::vector<std::pair<std::string, double>>& params) {
  std::string line = " ";
  for (auto& [label, v] : params) line += label + G12(v);
  return lines({"", "   OPTIMIZED PARAMETER ESTIMATES:", "", line});
}

std::string rss_line(double rss) { return lines({"", "", "      RESIDUAL SUM OF SQUARES = " + G12(rss)}); }

std::string residual_table(const Case& c, const Fit& f) {
  std::string s = lines({"", "", std::string("  TIME (") + c.TLABEL + ")         OBS. CONC.            CALC. CONC.          RESIDUALS"});
  const std::string gap(6, ' ');
  for (size_t i = 0; i < f.obs.size(); ++i)
    s += G15(c.times[i] * c.TFAC / c.TFAC) + gap + G15(f.obs[i]) + gap + G15(f.calc[i]) + gap + G15(f.res[i]) + gap + "\r\n";
  return s;
}

// Twenty rows of the calculated curve at steps of 1/22 of the observed time span, from one step
// after the first time to two steps before the last. For varso's 0.5 to 7 hours DT is 0.295455,
// the first row stands at 0.795455 and the twentieth at 6.40909. If all times are equal, DT is 0
// and the rows are identical.
std::string curve(const Case& c) {
  double TMIN = 1e30, TMAX = -1e30;
  for (double t : c.times) {
    TMIN = std::min(TMIN, t * c.TFAC);
    TMAX = std::max(TMAX, t * c.TFAC);
  }
  const double DT = (TMAX - TMIN) / 22.0;
  std::string s;
  double t = TMIN;
  for (int k = 0; k < 20; ++k) {
    t = DT + t;
    // The time is printed in the user's unit while the model is solved in hours. The 27 blanks
    // replace gap, observation and gap of the residual table (6 + 15 + 6), which puts the value in
    // the column of calculated concentrations.
    s += G15(t / c.TFAC) + std::string(27, ' ') + G15(solve(c.FY, c.initial[0], t)) + "\r\n";
  }
  return s;
}

std::string expected_report(const Case& c, const Fit& f) {
  std::string s = c.head(c) + c.intervals + residual_table(c, f);
  // From 15 observations on, the report ends with the residual table. The cases lie on both sides
  // of this limit, with 12 or 14 times and with 15.
  if (c.times.size() < 15) s += curve(c);
  return s;
}

std::vector<double> steps(double first, double step, int n) {
  std::vector<double> v;
  for (int k = 0; k < n; ++k) v.push_back(first + step * k);
  return v;
}

// ---- The six cases. ----

const double TFAC_MIN = static_cast<double>(1.0f / 60.0f);
// The quotient is formed in single precision and only then widened, so it can differ from the
// double 1.0 / 3600 by some 6 parts in 10^8, and the model times inherit that.
const double TFAC_SEC = static_cast<double>(1.0f / 3600.0f);

const std::string L4 = " 4)  THE INITIAL SUBSTRATE CONC. (MG/L)       :  ";
const std::string L5_X0 = " 5)  THE INITIAL MICROBIAL CONC  (MG CELLS/L) :  ";
const std::string L5_CI = " 5)  THE INITIAL INHIBITOR CONC. (MG/L)       :  ";
const std::string W_TYPE = " 9)  TYPE OF WEIGHTING ((B)ISQUARE OR (N)ONE) :  ";

Case varso() {
  const double S0 = 100, X0 = 10, KS = 5, YLD = 0.5, Umax = 0.2;
  // COEFA is 62.5 / 60 and COEFB is 2.5 / 60. At S = 50 the first term of the rate equation is
  // 1.0417 ln 3.5 = 1.3050 and the second adds 0.0289, so the curve passes 50 mg/L at 1.3338 / 0.2
  // = 6.67 hours, inside the sampled 0.5 to 7.
  const double COEFA = (X0 + KS * YLD + S0 * YLD) / (X0 + YLD * S0), COEFB = (KS * YLD) / (X0 + YLD * S0);
  Case c{"varso", "VARSIN.DAT", "VARSOUT.DAT", {S0, X0, -KS, -YLD, -Umax}, "HN", 1.0, "HOURS", 4,
         steps(0.5, 0.5, 14),
         [=](long double S, long double t) {
           return COEFA * std::log((X0 + YLD * (S0 - S)) / X0) - COEFB * std::log(S / S0) - Umax * t;
         },
         false, nullptr, ""};
  // head is a plain function pointer, so this lambda cannot capture anything: settings and
  // estimates are repeated as literals and have to follow the constants above.
  c.head = [](const Case& c) {
    // S0 = 100 >= 10 KS while X0/YLD = 20 < 10 S0: logarithmic.
    return title("            O F   V A R S O   P A R A M E T E R S") +
           settings(14, 3, {{L4, 100}, {L5_X0, 10}},
                    {{" 6)  THE HALF SATURATION CONSTANT (MG/L)      :  ", -5},
                     {" 7)  THE MICROBIAL YIELD COEFFICIENT (MG/MG)  :  ", -0.5},
                     {" 8)  THE MAXIMUM SPECIFIC GROWTH RATE (1/HR)  :  ", -0.2}},
                    " 9)  (B)ISQUARE OR (N)O WEIGHTING             :  ", 'N') +
           optimized({{" KS= ", 5}, {"   YLD= ", 0.5}, {"   Umax= ", 0.2}}) + rss_line(fit_of(c).rss) +
           lines({"", "", "     MAY BE MODELLED BY LOGARITHMIC KINETICS:", "",
                  "               S=SO+(XO/YLD)*(1-EXP(UMAX*T))", ""});
  };
  return c;
}

Case brelkan() {
  const double S0 = 100, X0 = 10, KC = 0.2, YLD = 0.5, Umax = 0.2;
  Case c{"brelkan", "BRELIN.DAT", "BRELOUT.DAT", {S0, X0, -KC, -YLD, -Umax}, "MN", TFAC_MIN, "MINs ", 4,
         steps(30, 30, 15),
         [=](long double S, long double t) {
           return std::log((X0 + YLD * (S0 - S)) / X0) - KC * YLD * std::log(S / S0) - Umax * t;
         },
         false, nullptr, ""};
  c.head = [](const Case& c) {
    return title("          O F   B R E L K A N  P A R A M E T E R S") +
           settings(15, 3, {{L4, 100}, {L5_X0, 10}},
                    {{" 6)  THE BRELKAN SATURATION COEFF.(-)         :  ", -0.2},
                     {" 7)  THE MICROBIAL YIELD COEFFICIENT (MG/MG)  :  ", -0.5},
                     {" 8)  THE MAXIMUM SPECIFIC GROWTH RATE (1/HR)  :  ", -0.2}},
                    W_TYPE, 'N') +
           optimized({{" KC= ", 0.2}, {"   YLD= ", 0.5}, {"   Umax= ", 0.2}}) + rss_line(fit_of(c).rss);
  };
  return c;
}

// Without inhibitor KU does not enter the model: it stays free, the search cannot move it,
// and its interval stalls upwards and runs down to 0.
Case querval() {
  const double S0 = 100, KU = 20, KM = 30, VM = 5;
  Case c{"querval", "QUERVAL.DAT", "QUERVOUT.DAT", {S0, 0.0, KU, -KM, -VM}, "DN", 24.0, "DAYS ", 4,
         steps(0.05, 0.05, 12),
         [=](long double S, long double t) { return KM * std::log(S0 / S) + (S0 - S) - VM * t; }, false, nullptr,
         ""};
  c.head = [](const Case& c) {
    return title("          O F   Q U E R V A L  P A R A M E T E R S") +
           settings(12, 3, {{L4, 100}, {L5_CI, 0.0}},
                    {{" 6)  THE UNCOMPETITIVE INHIBITION CNST. (MG/L):  ", 20},
                     {" 7)  THE MICHAELIS CONSTANT (MG/L)            :  ", -30},
                     {" 8)  THE LIMITING RATE (1/HR)                 :  ", -5}},
                    W_TYPE, 'N') +
           optimized({{" KU= ", 20}, {"   KM= ", 30}, {"   VM= ", 5}}) + rss_line(fit_of(c).rss);
  };
  const double rss = fit_of(c).rss;
  // One free parameter and 12 observations leave 11 degrees of freedom, so the critical value is 1
  // + 4.84 / 11 = 1.44 times the sum of squares. The statistic is widened from float and keeps its
  // rounding.
  const double RSSCRIT = (1 + (1.0 / 11.0) * static_cast<double>(4.84f)) * rss;  // NFREE = 1, NOBS = 12
  // Only the free parameter gets a row; KM and VM, held by negative guesses, would be X(2) and
  // X(3) and do not appear.
  c.intervals = lines({" THE F STATISTIC FOR NP=   1 NOBS=  12 IS: 4.84    ", " THE CRITICAL RSS IS: " + ref::G(10, 4, RSSCRIT),
                       "", "", " THE 95% CONFIDENCE INTERVALS ARE:", "",
                       "    PARAMETER   BEST FIT        FROM             TO",
                       "    ---------   ---------     ----------     ----------",
                       "      X(1)   " + G12(20) + "     " + G12(0) + "    NO CONVERGENCE"});
  return c;
}

Case fadriel() {
  // The inhibitor scales KM by 1 + 10 / 20 = 1.5, so S reaches 50 at (45 ln 2 + 50) / 5 = 16.24
  // hours, after the last time of 15. The sum of squares in this report is the bisquare-weighted
  // one.
  const double S0 = 100, CI = 10, KC = 20, KM = 30, VM = 5;
  Case c{"fadriel", "FADRIN.DAT", "FADROUT.DAT", {S0, CI, -KC, -KM, -VM}, "HY", 1.0, "HOURS", 4,
         steps(1, 1, 15),
         [=](long double S, long double t) { return KM * (1 + CI / KC) * std::log(S0 / S) + (S0 - S) - VM * t; },
         true, nullptr, ""};
  c.head = [](const Case& c) {
    return title("          O F   F A D R I E L  P A R A M E T E R S") +
           settings(15, 3, {{L4, 100}, {L5_CI, 10}},
                    {{" 6)  THE COMPETITIVE INHIBITION CONST. (MG/L) :  ", -20},
                     {" 7)  THE MICHAELIS CONSTANT (MG/L)            :  ", -30},
                     {" 8)  THE LIMITING RATE (1/HR)                 :  ", -5}},
                    W_TYPE, 'B') +
           optimized({{" KC= ", 20}, {"   KM= ", 30}, {"   VM= ", 5}}) + rss_line(fit_of(c).rss);
  };
  return c;
}

Case pivraxen() {
  // The quadratic term adds (10000 - 2500) / 400 = 18.75 at S = 50, which puts that point at 17.91
  // hours; the 14 times in seconds reach 50400, or 14 hours.
  const double S0 = 100, KM = 30, KI = 200, VM = 5;
  Case c{"pivraxen", "PIVRIN.DAT", "PIVROUT.DAT", {S0, -KM, -KI, -VM}, "SN", TFAC_SEC, "SECs ", 4,
         steps(3600, 3600, 14),
         [=](long double S, long double t) {
           return KM * std::log(S0 / S) + (S0 - S) + (S0 * S0 - S * S) / (2 * KI) - VM * t;
         },
         false, nullptr, ""};
  c.head = [](const Case& c) {
    // The settings block written out whole once: no X0 line, the guesses renumbered.
    std::string s = lines({"", "                     INPUT SETTINGS", "                     --------------", "",
                           "  1)  THE NUMBER OF OBSERVATIONS (MAX 60)      :          14",
                           "  2)  THE NUMBER OF PARAMETERS TO DETERMINE    :           3",
                           "  3)  THE NUMBER OF VARIABLES (X,Y,Z,. . .)    :           2", "",
                           "  4)  THE INITIAL SUBSTRATE CONC. (MG/L)       :     100.0    ", "",
                           "                  INITIAL GUESSES OF PARAMETERS ",
                           "                  ----------------------------- ",
                           "  5)  THE MICHAELIS CONSTANT (MG/L)            :    -30.00    ",
                           "  6)  THE SUBSTRATE INHIBITION CONSTANT (MG/L) :    -200.0    ",
                           "  7)  THE LIMITING RATE (1/HR)                 :    -5.000    ",
                           "  8)  TYPE OF WEIGHTING ((B)ISQUARE OR (N)ONE) :  N", "", "", ""});
    return title("          O F   P I V R A X E N  P A R A M E T E R S") + s +
           optimized({{" KM= ", 30}, {"   KI= ", 200}, {"   VM= ", 5}}) + rss_line(fit_of(c).rss);
  };
  return c;
}

// An unknown time-unit letter: the times are used unconverted, as hours.
Case solkar() {
  const double S0 = 100, KS = 30, Umax = 5;
  Case c{"solkar", "SOLKIN.DAT", "SOLKOUT.DAT", {S0, -KS, -Umax}, "NX", 1.0, "HOURS", 6, steps(1, 1, 15),
         [=](long double S, long double t) { return KS * std::log(S0 / S) + (S0 - S) - Umax * t; }, false, nullptr,
         ""};
  c.head = [](const Case& c) {
    return title("O F  M I C H A E L I S   S O L K A R  P A R A M E T E R S") +
           settings(15, 2, {{L4, 100}},
                    {{" 5)  THE MICHAELIS CONSTANT (MG/L)            :  ", -30},
                     {" 6)  THE MAXIMUM SUBS. UTIL. RATE (MG/(L HR)) :  ", -5}},
                    " 7)  TYPE OF WEIGHTING                        :  ", 'N') +
           optimized({{" KS= ", 30}, {"   Umax= ", 5}}) + rss_line(fit_of(c).rss);
  };
  return c;
}

class ReportFile : public ::testing::TestWithParam<Case (*)()> {};

TEST_P(ReportFile, CompleteReportOfAFixedFit) {
  const Case c = GetParam()();
  const Fit f = fit_of(c);
  ScratchDir dir;
  dir.write(c.data_file, data_file(c, f));
  // The comparison covers the whole file, so it would also fail if the program appended to an
  // earlier report or left part of it.
  dir.write(c.report_file, "AN EARLIER REPORT\r\n");
  ProgramResult r = run_program(c.program, dir, "\n99\n");
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(dir.read(c.report_file), expected_report(c, f));
  // The message is expected even where every parameter is held and the report has no interval
  // section.
  EXPECT_NE(r.screen.find(lines({"", "  PLEASE WAIT...CALCULATING CONFIDENCE INTERVALS...", "", " ...DONE"})),
            std::string::npos);
}

// Data that leave the statistics undefined still give a complete report with no NaN.
// (A fit with every parameter held fixed is among the complete reports above.)
TEST(ReportStage, UndefinedStatisticsStillGiveACompleteReport) {
  const std::string head = " 100.000\r\n 10.0000\r\n 4.00000\r\n 0.600000\r\n 0.250000\r\n";
  struct Case {
    const char* what;
    std::string data;
    std::string section;  // what stands between the regime note and the residual table
    std::string tail;     // the end of the report
  };
  const std::string rule = "    ---------   ---------     ----------     ----------";
  // Three observations for three free parameters leave no degree of freedom, so a single line
  // replaces the interval section. Four observations at time 0 leave one, but the sum of squares
  // is 0: the critical value is 0 as well and each interval shrinks to its estimate.
  const Case cases[] = {
      {"as many parameters as observations",
       "     3    3    2HN\r\n" + head + "    1.000       90.00    \r\n    2.000       80.00    \r\n    3.000       70.00    \r\n",
       lines({" NO CONFIDENCE INTERVALS: NOBS=   3 IS NOT GREATER THAN NP=   3"}), ""},
      // At time 0 every model gives S0: the fit is perfect whatever the parameters.
      {"a perfect fit",
       "     4    3    2HN\r\n" + head + "    0.000       100.0    \r\n    0.000       100.0    \r\n" +
           "    0.000       100.0    \r\n    0.000       100.0    \r\n",
       lines({" THE F STATISTIC FOR NP=   3 NOBS=   4 IS: 216.    ", " THE CRITICAL RSS IS: 0.0000E+00", "", "",
              " THE 95% CONFIDENCE INTERVALS ARE:", "", "    PARAMETER   BEST FIT        FROM             TO", rule,
              "      X(1)      4.000            4.000           4.000    ",
              "      X(2)     0.6000           0.6000          0.6000    ",
              "      X(3)     0.2500           0.2500          0.2500    "}),
       lines({"   0.000000E+00" + std::string(27, ' ') + "    100.000    "})},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("VARSIN.DAT", c.data);
    ProgramResult r = run_program("varso", dir, "\n99\n");
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.screen;
    const std::string report = dir.read("VARSOUT.DAT");
    EXPECT_NE(report.find("\r\n" + c.section + "\r\n\r\n  TIME (HOURS)"), std::string::npos) << c.what << "\n" << report;
    // The report has to be at least as long as the tail, or the unsigned start position wraps and
    // substr throws.
    EXPECT_EQ(report.substr(report.size() - c.tail.size()), c.tail) << c.what;
    for (const char* bad : {"NAN", "nan", "INF", "inf"}) EXPECT_EQ(report.find(bad), std::string::npos) << c.what;
    EXPECT_EQ(report.find("****"), std::string::npos) << c.what;  // no field overflows
  }
}

// A failure to open the report has to surface before the interval stage: exit status 2, the file's
// name on the screen and no wait message.
TEST(ReportStage, ReportThatCannotBeCreatedEndsTheRunNamingIt) {
  ScratchDir dir;
  dir.write("SOLKIN.DAT", source_file("examples/solkar/SOLKIN.DAT"));
  // A directory under the report's name cannot be opened as a file for writing, whatever rights
  // the user running the test has.
  std::filesystem::create_directory(dir.file("SOLKOUT.DAT"));
  ProgramResult r = run_program("solkar", dir, "\n99\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.screen.find("REPORT FILE SOLKOUT.DAT"), std::string::npos) << r.screen;
  EXPECT_EQ(r.screen.find("PLEASE WAIT"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, ReportFile, ::testing::Values(&varso, &brelkan, &querval, &fadriel, &pivraxen, &solkar),
                         [](const auto& info) { return std::string(info.param().program); });

}  // namespace
}  // namespace kin::test
