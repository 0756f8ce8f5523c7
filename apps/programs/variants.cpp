/*
 * Holds the texts and row tables that make the shared core into six different programs. Labels,
 * prompts and headings are defined once and put together into menus and report blocks, by
 * four_menu and four_report for the four programs with a second concentration and by hand for
 * PIVRAXEN and SOLKAR. The Variant objects at the end tie each menu and block to a data-file
 * layout and the banner texts. The tables are built at compile time, but the record formats are
 * composed from them at run time, where a label that is too long throws.
 */
#include "variants.hpp"

#include <array>

#include "kinetics/laws/layouts.hpp"

namespace kin {
namespace {

// ---- Labels shared by several settings screens and reports. ----

constexpr const char* NOBS_LABEL = "THE NUMBER OF OBSERVATIONS (MAX 60)";
// On a line that shows a value the label may have at most 41 characters, since numbered_record
// pads it to that width and throws beyond it. This one has 37 and gets four blanks before the
// colon.
constexpr const char* NP_LABEL = "THE NUMBER OF PARAMETERS TO DETERMINE";
constexpr const char* NVAR_LABEL = "THE NUMBER OF VARIABLES (X,Y,Z,. . .)";
constexpr const char* S0_LABEL = "THE INITIAL SUBSTRATE CONC. (MG/L)";
constexpr const char* X0_LABEL = "THE INITIAL MICROBIAL CONC  (MG CELLS/L)";
// Second concentration of the two inhibition programs QUERVAL and FADRIEL. It fills the same C2
// role as X0_LABEL does for VARSO and BRELKAN, so the two labels are alternatives for one setting.
constexpr const char* CI_LABEL = "THE INITIAL INHIBITOR CONC. (MG/L)";
constexpr const char* YIELD_LABEL = "THE MICROBIAL YIELD COEFFICIENT (MG/MG)";
constexpr const char* MICHAELIS_LABEL = "THE MICHAELIS CONSTANT (MG/L)";
constexpr const char* LIMITING_LABEL = "THE LIMITING RATE (1/HR)";
// For reports, which show the letter B or N: take_switches has by then replaced a Y answer by B.
// The menus that ask for Y or N use BISQUARE_LABEL instead.
constexpr const char* TYPE_OF_WEIGHTING = "TYPE OF WEIGHTING ((B)ISQUARE OR (N)ONE)";
// VIEW has no value field, so this text is written as it stands, without padding, colon or length
// check. The same holds for ENTER_LABEL.
constexpr const char* VIEW_LABEL = "VIEW THE EXISTING DATA SET ";
constexpr const char* TUNIT_LABEL = "TIME UNITS ((S)ec (M)in (H)ours (D)ays";
constexpr const char* ENTER_LABEL = "ENTER NEW DATA POINTS (NOTE: UPDATE (1))";
constexpr const char* BISQUARE_LABEL = "BISQUARE WEIGHTING IN FITTING (Y OR N)";
constexpr const char* DEBUG_LABEL = "DEBUG LEVEL OF OUTPUT (Y OR N)";

// The leading blanks place the heading over the settings lines. They are kept in the rule as well,
// because rule_of replaces only the part from the first to the last non-blank character.
constexpr Heading GUESSES = {.text = "                 INITIAL GUESSES OF PARAMETERS "};
// Takes its text from GUESSES, so the two differ only in the rule: 29 dashes under the 29
// characters of the words. The SOLKAR menu and the reports use this one.
constexpr Heading GUESSES_RULED = {.text = GUESSES.text, .ruled = true};

// ---- Prompts shared by several programs. ----

constexpr const char* NOBS_PROMPT = "THE NUMBER OF OBSERVATIONS (MAX 60): ";
// A complete message and not a question, since the number of parameters is fixed. prompt_format
// ends the line after it, where other prompts keep the cursor waiting. A program with another
// number of parameters needs its own text, as SOLKAR has.
constexpr const char* NP3_MESSAGE = "THE NUMBER OF PARAMETERS TO DETERMINE IS 3";
constexpr const char* NVAR_PROMPT = "THE NUMBER OF VARIABLES (X, Y, Z,...): ";
constexpr const char* S0_PROMPT = "INITIAL SUBSTRATE CONCENTRATION (MG/L): ";
constexpr const char* X0_PROMPT = "INITIAL MICROBIAL CONCENTRATION (MG CELLS/L): ";
constexpr const char* CI_PROMPT = "INITIAL INHIBITOR CONCENTRATION (MG/L): ";
constexpr const char* MICHAELIS_PROMPT = "THE MICHAELIS CONSTANT (MG/L): ";
constexpr const char* LIMITING_PROMPT = "LIMITING RATE (1/HR):";
constexpr const char* YIELD_PROMPT = "MICROBIAL YIELD (MG/MG): ";
constexpr const char* GROWTH_RATE_PROMPT = "MAXIMUM SPECIFIC GROWTH RATE (1/HR):";
constexpr const char* TUNIT_PROMPT = "TIME UNITS ((S)ec (M)in (H)ours (D)ays)         :";
// Asks for Y, in line with BISQUARE_LABEL. SOLKAR, whose answer is B or N, has a prompt of its own
// in its menu.
constexpr const char* WEIGHT_PROMPT = " ENTER Y FOR BISQUARE WEIGHTING: ";
constexpr const char* DEBUG_PROMPT = " ENTER Y FOR DEBUG LEVEL: ";

// ---- Banner text lines common to five programs. ----

constexpr const char* BANNER_BLANK = "                                            ";
constexpr const char* BANNER_BASED = "                 BASED ON                   ";
// 44 characters with its blanks, as BANNER_BISQUARE is. A new banner line should keep that width
// to line up with them.
constexpr const char* BANNER_SIMPLEX = "  SIMPLEX OPTIMIZATION OF A LEAST SQUARES   ";
constexpr const char* BANNER_BISQUARE = "      FIT WITH BISQUARED WEIGHTING          ";

// ---- The menus. ----

// Every menu ends with it.
constexpr MenuRow SAVE_AND_RUN = {.number = 99, .role = Role::SAVE, .label = "SAVE THE INPUT FILE AND RUN"};

// A program with a second concentration (selection 5) and three guesses (6 to 8).
struct FourMenu {
  // Label and prompt of selection 5. The label goes through the 41-character limit, the prompt
  // does not.
  const char* c2_label;
  const char* c2_prompt;
  // Indexed by parameter number, so the order must be that of the search vector. For VARSO that is
  // KS, YLD, Umax, as SIMKIN reads them; swapped labels would make the user type a guess into the
  // wrong parameter.
  const char* guess_labels[3];
  const char* guess_prompts[3];
};

// The selection numbers are fixed here and must be unique and ascending: selection() returns the
// first row with the number typed, so a second row with the same number could not be reached. The
// rows copy the pointers from m, not the texts, so the texts must be string constants that last
// for the whole run.
constexpr std::array<MenuRow, 14> four_menu(const FourMenu& m) {
  return {{
      {.number = 1, .role = Role::NOBS, .label = NOBS_LABEL, .prompt = NOBS_PROMPT},
      {.number = 2, .role = Role::NP, .label = NP_LABEL, .prompt = NP3_MESSAGE},
      {.number = 3, .role = Role::NVAR, .label = NVAR_LABEL, .prompt = NVAR_PROMPT},
      {.number = 4, .role = Role::S0, .label = S0_LABEL, .prompt = S0_PROMPT},
      {.number = 5, .role = Role::C2, .label = m.c2_label, .prompt = m.c2_prompt},
      {.number = 6, .role = Role::GUESS, .parameter = 0, .label = m.guess_labels[0], .prompt = m.guess_prompts[0],
       .gap_above = true, .heading = GUESSES},
      {.number = 7, .role = Role::GUESS, .parameter = 1, .label = m.guess_labels[1], .prompt = m.guess_prompts[1]},
      {.number = 8, .role = Role::GUESS, .parameter = 2, .label = m.guess_labels[2], .prompt = m.guess_prompts[2]},
      {.number = 9, .role = Role::VIEW, .label = VIEW_LABEL, .gap_above = true},
      {.number = 10, .role = Role::TUNIT, .label = TUNIT_LABEL, .prompt = TUNIT_PROMPT},
      {.number = 11, .role = Role::ENTER, .label = ENTER_LABEL},
      {.number = 12, .role = Role::WEIGHT, .label = BISQUARE_LABEL, .prompt = WEIGHT_PROMPT},
      {.number = 13, .role = Role::DEBUG, .label = DEBUG_LABEL, .prompt = DEBUG_PROMPT},
      SAVE_AND_RUN,
  }};
}

// The first guess is compared with S0 in SIMKIN, so both are in MG/L.
constexpr auto VARSO_MENU = four_menu({
    .c2_label = X0_LABEL,
    .c2_prompt = X0_PROMPT,
    .guess_labels = {"THE HALF SATURATION CONSTANT (MG/L)", YIELD_LABEL, "THE MAXIMUM SPECIFIC GROWTH RATE (1/HR)"},
    .guess_prompts = {"THE HALF SATURATION CONSTANT (MG/L): ", YIELD_PROMPT, GROWTH_RATE_PROMPT},
});
// Differs from VARSO_MENU only in the first guess, a coefficient without a unit, and in the
// spacing of the third label.
constexpr auto BRELKAN_MENU = four_menu({
    .c2_label = X0_LABEL,
    .c2_prompt = X0_PROMPT,
    .guess_labels = {"THE BRELKAN SATURATION COEFF.(-)", YIELD_LABEL, "THE MAXIMUM SPECIFIC GROWTH RATE(1/HR)"},
    .guess_prompts = {"THE BRELKAN SATURATION COEFF.(-): ", YIELD_PROMPT, GROWTH_RATE_PROMPT},
});
// The first label has exactly 41 characters, the most numbered_record accepts. With CONST. for
// CNST. it would have 42 and composing the menu would throw; the prompt has no such limit and uses
// the longer word.
constexpr auto QUERVAL_MENU = four_menu({
    .c2_label = CI_LABEL,
    .c2_prompt = CI_PROMPT,
    .guess_labels = {"THE UNCOMPETITIVE INHIBITION CNST. (MG/L)", MICHAELIS_LABEL, LIMITING_LABEL},
    .guess_prompts = {"THE UNCOMPETITIVE INHIBITION CONST. (MG/L): ", MICHAELIS_PROMPT, LIMITING_PROMPT},
});
// The inhibition constant is parameter 0, ahead of the Michaelis constant and the limiting rate,
// as in QUERVAL_MENU.
constexpr auto FADRIEL_MENU = four_menu({
    .c2_label = CI_LABEL,
    .c2_prompt = CI_PROMPT,
    .guess_labels = {"THE COMPETITIVE INHIBITION CONST. (MG/L)", MICHAELIS_LABEL, LIMITING_LABEL},
    .guess_prompts = {"THE COMPETITIVE INHIBITION CONST. (MG/L): ", MICHAELIS_PROMPT, LIMITING_PROMPT},
});

// There is no second concentration, so the guesses start at 5 and each later selection has a
// number one lower than in four_menu: the view is 8 instead of 9, debug 12 instead of 13. Saving
// stays at 99.
constexpr MenuRow PIVRAXEN_MENU[] = {
    {.number = 1, .role = Role::NOBS, .label = NOBS_LABEL, .prompt = NOBS_PROMPT},
    {.number = 2, .role = Role::NP, .label = NP_LABEL, .prompt = NP3_MESSAGE},
    {.number = 3, .role = Role::NVAR, .label = NVAR_LABEL, .prompt = NVAR_PROMPT},
    {.number = 4, .role = Role::S0, .label = S0_LABEL, .prompt = S0_PROMPT},
    {.number = 5, .role = Role::GUESS, .parameter = 0, .label = MICHAELIS_LABEL, .prompt = MICHAELIS_PROMPT,
     .gap_above = true, .heading = GUESSES},
    {.number = 6, .role = Role::GUESS, .parameter = 1, .label = "THE SUBSTRATE INHIBITION CONSTANT (MG/L)",
     .prompt = "SUSTRATE INHIBITION CONSTANT (MG/L): "},
    {.number = 7, .role = Role::GUESS, .parameter = 2, .label = LIMITING_LABEL, .prompt = LIMITING_PROMPT},
    {.number = 8, .role = Role::VIEW, .label = VIEW_LABEL, .gap_above = true},
    {.number = 9, .role = Role::TUNIT, .label = TUNIT_LABEL, .prompt = TUNIT_PROMPT},
    {.number = 10, .role = Role::ENTER, .label = ENTER_LABEL},
    {.number = 11, .role = Role::WEIGHT, .label = BISQUARE_LABEL, .prompt = WEIGHT_PROMPT},
    {.number = 12, .role = Role::DEBUG, .label = DEBUG_LABEL, .prompt = DEBUG_PROMPT},
    SAVE_AND_RUN,
};

// Two guesses and no second concentration, which leaves selections 1 to 11 and 99. The time unit
// comes after the weighting here, and the weighting is answered with B or N, so numbers and
// answers learned from another program do not carry over.
constexpr MenuRow SOLKAR_MENU[] = {
    {.number = 1, .role = Role::NOBS, .label = NOBS_LABEL, .prompt = NOBS_PROMPT},
    {.number = 2, .role = Role::NP, .label = NP_LABEL, .prompt = "THE NUMBER OF PARAMETERS TO DETERMINE IS 2"},
    {.number = 3, .role = Role::NVAR, .label = NVAR_LABEL, .prompt = NVAR_PROMPT},
    {.number = 4, .role = Role::S0, .label = S0_LABEL, .prompt = S0_PROMPT, .gap_above = true},
    {.number = 5, .role = Role::GUESS, .parameter = 0, .label = "THE HALF SATURATION CONSTANT (MG/L)",
     .prompt = "THE HALF SATURATION CONSTANT (MG/L): ", .gap_above = true, .heading = GUESSES_RULED},
    {.number = 6, .role = Role::GUESS, .parameter = 1, .label = "THE MAXIMUM SUBS. UTIL. RATE (MG/(L HR))",
     .prompt = "MAXIMUM SUBSTRATE UTILIZATION RATE (MG/(L HR)):"},
    {.number = 7, .role = Role::VIEW, .label = "VIEW THE EXISTING DATA SET  ", .gap_above = true,
     .heading = {.text = "                  INPUT OUTPUT", .ruled = true}},
    {.number = 8, .role = Role::ENTER, .label = ENTER_LABEL},
    {.number = 9, .role = Role::WEIGHT, .label = "TYPE OF WEIGHTING (B)ISQUARE OR (N)ONE",
     .prompt = " ENTER B FOR BISQUARE OR N FOR NO WEIGHTING: "},
    {.number = 10, .role = Role::TUNIT, .label = "TIME UNITS (S)ec (M)in (H)ours (D)ays",
     .prompt = " ENTER TIME UNITS (S)ec (M)in (H)rs (D)ays: "},
    {.number = 11, .role = Role::DEBUG, .label = DEBUG_LABEL, .prompt = DEBUG_PROMPT},
    SAVE_AND_RUN,
};

// ---- The reports' settings blocks. ----

// Every block starts with the three counts and S0, then goes on with the program's own lines.
template <size_t N>
constexpr std::array<ReportRow, 4 + N> report_block(const std::array<ReportRow, N>& own) {
  // Only the first four rows are given; the other N start value-initialized and are filled by the
  // loop below.
  std::array<ReportRow, 4 + N> rows = {{
      {.role = Role::NOBS, .label = NOBS_LABEL},
      {.role = Role::NP, .label = NP_LABEL},
      {.role = Role::NVAR, .label = NVAR_LABEL},
      {.role = Role::S0, .label = S0_LABEL, .gap_above = true},
  }};
  for (size_t k = 0; k < N; ++k) rows[4 + k] = own[k];
  return rows;
}

// The first guess's line, under the ruled heading of the guesses.
constexpr ReportRow first_guess(const char* label) {
  // The heading belongs to this row and is written above it, so the first guess has to come before
  // the others.
  return {.role = Role::GUESS, .parameter = 0, .label = label, .gap_above = true, .heading = GUESSES_RULED};
}

// A program with a second concentration: C2, the three guesses and the weighting answer.
constexpr auto four_report(const char* c2_label, const char* const (&guess_labels)[3], const char* weight_label) {
  return report_block(std::array<ReportRow, 5>{{
      {.role = Role::C2, .label = c2_label},
      first_guess(guess_labels[0]),
      {.role = Role::GUESS, .parameter = 1, .label = guess_labels[1]},
      {.role = Role::GUESS, .parameter = 2, .label = guess_labels[2]},
      {.role = Role::WEIGHT, .label = weight_label},
  }});
}

// These repeat the labels of VARSO_MENU in the same parameter order. Menu and report do not share
// the list, so a new order must be made in both.
constexpr const char* VARSO_GUESSES[] = {"THE HALF SATURATION CONSTANT (MG/L)", YIELD_LABEL,
                                         "THE MAXIMUM SPECIFIC GROWTH RATE (1/HR)"};
// VARSO has its own wording for the weighting line; the next three reports share
// TYPE_OF_WEIGHTING.
constexpr auto VARSO_REPORT = four_report(X0_LABEL, VARSO_GUESSES, "(B)ISQUARE OR (N)O WEIGHTING");
// The third label has a blank before (1/HR) that the menu's label lacks.
constexpr const char* BRELKAN_GUESSES[] = {"THE BRELKAN SATURATION COEFF.(-)", YIELD_LABEL,
                                           "THE MAXIMUM SPECIFIC GROWTH RATE (1/HR)"};
constexpr auto BRELKAN_REPORT = four_report(X0_LABEL, BRELKAN_GUESSES, TYPE_OF_WEIGHTING);
// The first label is again at the 41-character limit, which holds for the report as for the menu.
constexpr const char* QUERVAL_GUESSES[] = {"THE UNCOMPETITIVE INHIBITION CNST. (MG/L)", MICHAELIS_LABEL,
                                           LIMITING_LABEL};
constexpr auto QUERVAL_REPORT = four_report(CI_LABEL, QUERVAL_GUESSES, TYPE_OF_WEIGHTING);
constexpr const char* FADRIEL_GUESSES[] = {"THE COMPETITIVE INHIBITION CONST. (MG/L)", MICHAELIS_LABEL,
                                           LIMITING_LABEL};
// The C2 line is labelled as the inhibitor concentration, in agreement with FADRIEL_MENU.
constexpr auto FADRIEL_REPORT = four_report(CI_LABEL, FADRIEL_GUESSES, TYPE_OF_WEIGHTING);

constexpr auto PIVRAXEN_REPORT = report_block(std::array<ReportRow, 4>{{
    first_guess(MICHAELIS_LABEL),
    {.role = Role::GUESS, .parameter = 1, .label = "THE SUBSTRATE INHIBITION CONSTANT (MG/L)"},
    {.role = Role::GUESS, .parameter = 2, .label = LIMITING_LABEL},
    {.role = Role::WEIGHT, .label = TYPE_OF_WEIGHTING},
}});

// Seven lines, with the guesses at 5 and 6. Parameter 0 is called the Michaelis constant here and
// the half saturation constant in SOLKAR_MENU; both lines show the same guess.
constexpr auto SOLKAR_REPORT = report_block(std::array<ReportRow, 3>{{
    first_guess(MICHAELIS_LABEL),
    {.role = Role::GUESS, .parameter = 1, .label = "THE MAXIMUM SUBS. UTIL. RATE (MG/(L HR))"},
    {.role = Role::WEIGHT, .label = "TYPE OF WEIGHTING"},
}});

}  // namespace

// The spans only point to the arrays above, which have static storage and so last as long as the
// variant. The regime note is on because this model's parameters and second concentration are the
// ones SIMKIN expects.
const Variant VARSO = {
    .file = VARSO_FILE,
    .banner_word = " VARSO ",
    .banner_lines = {"   ESTIMATOR OF VARSO KINETIC PARAMETERS    ", BANNER_BLANK, BANNER_BASED, BANNER_SIMPLEX,
                     BANNER_BISQUARE, BANNER_BLANK},
    .title = "                       V A R S O",
    .menu = VARSO_MENU,
    .report_title = "            O F   V A R S O   P A R A M E T E R S",
    .report_settings = VARSO_REPORT,
    .regime_note = true,
};

// C2 is the microbial concentration here too, but the first parameter has no unit and cannot be
// compared with S0 as SIMKIN does with KS, so the note is off.
const Variant BRELKAN = {
    .file = BRELKAN_FILE,
    .banner_word = "BRELKAN",
    .banner_lines = {"  ESTIMATOR OF BRELKAN KINETIC PARAMETERS   ", BANNER_BLANK, BANNER_BASED, BANNER_SIMPLEX,
                     BANNER_BISQUARE, BANNER_BLANK},
    .title = "                    B R E L K A N",
    .menu = BRELKAN_MENU,
    .report_title = "          O F   B R E L K A N  P A R A M E T E R S",
    .report_settings = BRELKAN_REPORT,
    .regime_note = false,
};

// All six banner lines must be given, with BANNER_BLANK for an empty one: a missing initializer
// would leave a null pointer.
const Variant QUERVAL = {
    .file = QUERVAL_FILE,
    .banner_word = "QUERVAL",
    .banner_lines = {"    ESTIMATOR OF KINETIC PARAMETERS         ", "      FOR UNCOMPETITIVE INHIBITION          ",
                     BANNER_BASED, BANNER_SIMPLEX, BANNER_BISQUARE, BANNER_BLANK},
    .title = "                    Q U E R V A L",
    .menu = QUERVAL_MENU,
    .report_title = "          O F   Q U E R V A L  P A R A M E T E R S",
    .report_settings = QUERVAL_REPORT,
    .regime_note = false,
};

// Its tables have the same shape as QUERVAL's; the difference in the model comes through
// FADRIEL_FILE.
const Variant FADRIEL = {
    .file = FADRIEL_FILE,
    .banner_word = "FADRIEL",
    .banner_lines = {"    ESTIMATOR OF KINETIC PARAMETERS         ", "       FOR COMPETITIVE INHIBITION           ",
                     BANNER_BASED, BANNER_SIMPLEX, BANNER_BISQUARE, BANNER_BLANK},
    .title = "                    F A D R I E L",
    .menu = FADRIEL_MENU,
    .report_title = "          O F   F A D R I E L  P A R A M E T E R S",
    .report_settings = FADRIEL_REPORT,
    .regime_note = false,
};

// The banner word has eight characters, the longest the banner allows, so it needs no padding.
const Variant PIVRAXEN = {
    .file = PIVRAXEN_FILE,
    .banner_word = "PIVRAXEN",
    .banner_lines = {"  ESTIMATOR OF SUBSTRATE INHIBITION KINETIC ", "               PARAMETERS                   ",
                     BANNER_BASED, BANNER_SIMPLEX, BANNER_BISQUARE, BANNER_BLANK},
    .title = "                 P I V R A X E N",
    .menu = PIVRAXEN_MENU,
    .report_title = "          O F   P I V R A X E N  P A R A M E T E R S",
    .report_settings = PIVRAXEN_REPORT,
    .regime_note = false,
};

// The trailing blank brings the banner word to seven characters. The last two banner lines are
// SOLKAR's own, since its text breaks at another place than BANNER_SIMPLEX and BANNER_BISQUARE do.
const Variant SOLKAR = {
    .file = SOLKAR_FILE,
    .banner_word = "SOLKAR ",
    .banner_lines = {"   ESTIMATOR OF MICHAELIS SOLKAR KINETIC    ", "               PARAMETERS                   ",
                     BANNER_BLANK, BANNER_BLANK, "  BASED ON SIMPLEX OPTIMIZATION OF A LEAST  ",
                     "    SQUARES FIT WITH BISQUARED WEIGHTING    "},
    .title = "                     S O L K A R",
    .menu = SOLKAR_MENU,
    .report_title = "O F  M I C H A E L I S   S O L K A R  P A R A M E T E R S",
    .report_settings = SOLKAR_REPORT,
    .regime_note = false,
};

}  // namespace kin
