/*
 * Builds the six constant program descriptions, each a Variant that ties one kinetic model to the
 * banner, menu, prompts and report formats shown around it. The formats are put together at
 * compile time from adjacent string literals, which is why the shared pieces are macros and not
 * constants. Within a program three things have to agree: the value fields of a format, the role
 * list that fills them by position, and the item numbers printed on the screen with those in the
 * selection table. Four programs share one layout through the macros ending in _4, while PIVRAXEN
 * and SOLKAR write out their own rows. An edit to a shared piece therefore shows in several
 * programs at once.
 */
#include "programs/variants.hpp"

#include "models/enzyme.hpp"
#include "models/growth.hpp"
#include "models/layouts.hpp"

namespace kin {
namespace {

// ---- Lines shared by several settings screens and reports (record format pieces). ----

#define SCREEN_HEAD "/,1X,20X,'INPUT SETTINGS',/,1X,20X,14('-'),2/,"
// Fortran FORMAT text: I10, G12.4 and A1 each take one value, a quoted text takes none, and a
// slash ends the line. A row carries no separator at either end, so whoever joins two rows must
// put ",/," between them. The quoted label is 49 characters long, like those of the other value
// rows, which keeps the values in one column.
#define L_NOBS "1X,' 1)  THE NUMBER OF OBSERVATIONS (MAX 60)      :  ',I10"
#define L_NP "1X,' 2)  THE NUMBER OF PARAMETERS TO DETERMINE    :  ',I10"
#define L_NVAR "1X,' 3)  THE NUMBER OF VARIABLES (X,Y,Z,. . .)    :  ',I10"
#define L_S0 "1X,' 4)  THE INITIAL SUBSTRATE CONC. (MG/L)       :  ',G12.4"
// This row and L_CI are alternatives for item 5: both print the value of Role::C2, a microbial
// concentration for VARSO and BRELKAN, an inhibitor concentration for QUERVAL and FADRIEL. One
// role list can thus serve all four programs.
#define L_X0 "1X,' 5)  THE INITIAL MICROBIAL CONC  (MG CELLS/L) :  ',G12.4"
#define L_CI "1X,' 5)  THE INITIAL INHIBITOR CONC. (MG/L)       :  ',G12.4"
#define L_GUESSES "1X,'                 INITIAL GUESSES OF PARAMETERS '"
// The underline goes with L_GUESSES in the report blocks and on SOLKAR's screen; the other screens
// print the heading without it.
#define L_GUESSES_RULE "1X,'                 ----------------------------- '"
// Takes no value, so it has no role in the screen lists, and 99 has no entry in the selection
// tables either.
#define L_SAVE "1X,'99)  SAVE THE INPUT FILE AND RUN'"

// The lower block of the four programs with a second concentration.
#define SCREEN_TAIL_4                                                                  \
  "1X,' 9)  VIEW THE EXISTING DATA SET ',/,"                                           \
  "1X,'10)  TIME UNITS ((S)ec (M)in (H)ours (D)ays   :  ',A1,/,"                       \
  "1X,'11)  ENTER NEW DATA POINTS (NOTE: UPDATE (1))',/,"                              \
  "1X,'12)  BISQUARE WEIGHTING IN FITTING (Y OR N)   :  ',A1,/,"                       \
  "1X,'13)  DEBUG LEVEL OF OUTPUT (Y OR N)           :  ',A1,/," L_SAVE ",/)"

// Needs eleven values: three integers, five reals (S0 and L5 to L8) and three single letters from
// the tail, which is the length and order of SCREEN_C2. The parenthesis opened here is closed at
// the end of SCREEN_TAIL_4, so neither macro is a complete format alone.
#define SCREEN_4(L5, L6, L7, L8)                                                        \
  "(" SCREEN_HEAD L_NOBS ",/," L_NP ",/," L_NVAR ",/," L_S0 ",/," L5 ",2/," L_GUESSES  \
  ",/," L6 ",/," L7 ",/," L8 ",2/," SCREEN_TAIL_4

// Leaves its parenthesis open and stops after S0 without a separator: the user adds the spacing,
// its own rows and the closing parenthesis. REPORT_4 goes on with a single slash to item 5,
// PIVRAXEN and SOLKAR with a blank line before the guesses.
#define REPORT_HEAD "(/,1X,20X,'INPUT SETTINGS',/,1X,20X,14('-'),2/," L_NOBS ",/," L_NP ",/," L_NVAR ",2/," L_S0

// Nine values, in the order of REPORT_C2: the four of the head, L5 to L8, and the weighting letter
// in L9. Time units and debug level are on the screen but not in this block.
#define REPORT_4(L5, L6, L7, L8, L9)                                                           \
  REPORT_HEAD ",/," L5 ",2/," L_GUESSES ",/," L_GUESSES_RULE ",/," L6 ",/," L7 ",/," L8 ",/," L9 \
  ",3/)"

// PROGRAM_LINE must bring its own apostrophes, since it is pasted in as format items and not as
// bare text. That lets SOLKAR pass two quoted texts with a 1X between them.
#define REPORT_TITLE(PROGRAM_LINE)                                            \
  "(1X,'           S I M P L E X   O P T I M I Z A T I O N',2/,1X," PROGRAM_LINE \
  ",/,1X,4X,60('-'))"

// Here the labels come without apostrophes, which the macro supplies: " KS= " becomes ' KS=
// ',G12.4 in the format. Their order must be that of items 6, 7 and 8 on the screen, or 5, 6 and 7
// for PIVRAXEN.
#define OPTIMIZED_3(A, B, C)                                                      \
  "(/,1X,'  OPTIMIZED PARAMETER ESTIMATES:',2/,1X,'" A "',G12.4,'" B "',G12.4,'" C \
  "',G12.4)"

// The report numbers its rows by itself: weighting is 9 here but item 12 on the screen, where 9 is
// the data view. Only the screen's numbers have to match a selection table.
#define W_VARSO "1X,' 9)  (B)ISQUARE OR (N)O WEIGHTING             :  ',A1"
#define W_TYPE "1X,' 9)  TYPE OF WEIGHTING ((B)ISQUARE OR (N)ONE) :  ',A1"

// ---- Prompts shared by several programs. ----

#define P_NOBS "(1X,'THE NUMBER OF OBSERVATIONS (MAX 60): ',$)"
// States the number instead of asking for it, and has no $ at its end, so the line is finished
// after the text.
#define P_NP3 "(1X,'THE NUMBER OF PARAMETERS TO DETERMINE IS 3')"
// The closing $ holds the cursor on the prompt's line, so that the answer is typed right behind
// the text.
#define P_NVAR "(1X,'THE NUMBER OF VARIABLES (X, Y, Z,...): ',$)"
#define P_S0 "(1X,'INITIAL SUBSTRATE CONCENTRATION (MG/L): ',$)"
#define P_X0 "(1X,'INITIAL MICROBIAL CONCENTRATION (MG CELLS/L): ',$)"
#define P_CI "(1X,'INITIAL INHIBITOR CONCENTRATION (MG/L): ',$)"
#define P_TUNIT "(1X,'TIME UNITS ((S)ec (M)in (H)ours (D)ays)         :',$)"
// Asks for Y, as the screens of the five programs using it say (Y OR N); SOLKAR's own prompt asks
// for B or N, matching its screen.
#define P_WEIGHT "(1X,' ENTER Y FOR BISQUARE WEIGHTING: ',$)"
#define P_DEBUG "(1X,' ENTER Y FOR DEBUG LEVEL: ',$)"
#define P_NONE ""

// Banner text lines common to five programs.
#define B_BLANK "                                            "
// Every banner line, here and in the entries below, is 44 characters wide with its centring blanks
// included, and each program gives six of them. A new text has to be padded to the same width to
// keep the block even.
#define B_BASED "                 BASED ON                   "
#define B_SIMPLEX "  SIMPLEX OPTIMIZATION OF A LEAST SQUARES   "
#define B_BISQUARE "      FIT WITH BISQUARED WEIGHTING          "

// Values of the settings screens and report blocks, in the order of their fields.
constexpr Role SCREEN_C2[] = {Role::NOBS, Role::NP,    Role::NVAR,   Role::S0,   Role::C2, Role::X1,
                              Role::X2,   Role::X3,    Role::TUNIT,  Role::WEIGHT, Role::DEBUG};
// SCREEN_C2 without the second concentration: ten values, so the first parameter follows S0
// directly.
constexpr Role SCREEN_PIV[] = {Role::NOBS, Role::NP,    Role::NVAR,   Role::S0,   Role::X1,
                               Role::X2,   Role::X3,    Role::TUNIT,  Role::WEIGHT, Role::DEBUG};
// Nine values for two parameters. WEIGHT stands before TUNIT, the reverse of the other screens,
// because SOLKAR prints weighting as item 9 and time units as item 10. Both are A1 fields, so a
// swap would still fit the format and show each letter in the other's row.
constexpr Role SCREEN_SOL[] = {Role::NOBS, Role::NP,     Role::NVAR,  Role::S0,   Role::X1,
                               Role::X2,   Role::WEIGHT, Role::TUNIT, Role::DEBUG};
// Nine values, ending with the one letter that the report prints, the weighting.
constexpr Role REPORT_C2[] = {Role::NOBS, Role::NP, Role::NVAR, Role::S0, Role::C2,
                              Role::X1,   Role::X2, Role::X3,   Role::WEIGHT};
// Eight values, for a report whose items 5 to 7 are the parameters and 8 the weighting.
constexpr Role REPORT_PIV[] = {Role::NOBS, Role::NP, Role::NVAR, Role::S0,
                               Role::X1,   Role::X2, Role::X3,   Role::WEIGHT};
// Seven values: the two parameters are items 5 and 6, the weighting is 7.
constexpr Role REPORT_SOL[] = {Role::NOBS, Role::NP, Role::NVAR, Role::S0, Role::X1, Role::X2, Role::WEIGHT};

// ---- Selections. ----

#define SELECT_4(P_C2, P_X1, P_X2, P_X3)                                                 \
  {                                                                                       \
    {1, Role::NOBS, P_NOBS}, {2, Role::NP, P_NP3}, {3, Role::NVAR, P_NVAR},               \
        {4, Role::S0, P_S0}, {5, Role::C2, P_C2}, {6, Role::X1, P_X1}, {7, Role::X2, P_X2}, \
        {8, Role::X3, P_X3}, {9, Role::VIEW, P_NONE}, {10, Role::TUNIT, P_TUNIT},         \
        {11, Role::ENTER, P_NONE}, {12, Role::WEIGHT, P_WEIGHT}, {13, Role::DEBUG, P_DEBUG} \
  }

// The prompts are in the order C2, X1, X2, X3, which are items 5 to 8. Commas inside the quoted
// formats do not split the macro's arguments, because each format is a single string literal.
constexpr Selection SELECT_VARSO[] =
    SELECT_4(P_X0, "(1X,'THE HALF SATURATION CONSTANT (MG/L): ',$)", "(1X,'MICROBIAL YIELD (MG/MG): ',$)",
             "(1X,'MAXIMUM SPECIFIC GROWTH RATE (1/HR):',$)");
constexpr Selection SELECT_BRELKAN[] =
    SELECT_4(P_X0, "(1X,'THE BRELKAN SATURATION COEFF.(-): ',$)", "(1X,'MICROBIAL YIELD (MG/MG): ',$)",
             "(1X,'MAXIMUM SPECIFIC GROWTH RATE (1/HR):',$)");
// Item 5 asks for the inhibitor concentration through P_CI, and X1 is the inhibition constant,
// ahead of the Michaelis constant in X2.
constexpr Selection SELECT_QUERVAL[] =
    SELECT_4(P_CI, "(1X,'THE UNCOMPETITIVE INHIBITION CONST. (MG/L): ',$)",
             "(1X,'THE MICHAELIS CONSTANT (MG/L): ',$)", "(1X,'LIMITING RATE (1/HR):',$)");
constexpr Selection SELECT_FADRIEL[] =
    SELECT_4(P_CI, "(1X,'THE COMPETITIVE INHIBITION CONST. (MG/L): ',$)",
             "(1X,'THE MICHAELIS CONSTANT (MG/L): ',$)", "(1X,'LIMITING RATE (1/HR):',$)");
// Without a second concentration the items after S0 move up by one. The same number thus means
// different things: 7 is X2 in the SELECT_4 tables, X3 here and the data view in SOLKAR's table.
constexpr Selection SELECT_PIVRAXEN[] = {
    {1, Role::NOBS, P_NOBS},
    {2, Role::NP, P_NP3},
    {3, Role::NVAR, P_NVAR},
    {4, Role::S0, P_S0},
    {5, Role::X1, "(1X,'THE MICHAELIS CONSTANT (MG/L): ',$)"},
    {6, Role::X2, "(1X,'SUSTRATE INHIBITION CONSTANT (MG/L): ',$)"},
    {7, Role::X3, "(1X,'LIMITING RATE (1/HR):',$)"},
    {8, Role::VIEW, P_NONE},
    {9, Role::TUNIT, P_TUNIT},
    {10, Role::ENTER, P_NONE},
    {11, Role::WEIGHT, P_WEIGHT},
    {12, Role::DEBUG, P_DEBUG},
};
// Two parameters, so no X3 entry, and the item 2 prompt says 2. Items 8 to 10 run data entry,
// weighting, time units, an order of its own that has to follow the rows of SOLKAR's screen
// format.
constexpr Selection SELECT_SOLKAR[] = {
    {1, Role::NOBS, P_NOBS},
    {2, Role::NP, "(1X,'THE NUMBER OF PARAMETERS TO DETERMINE IS 2')"},
    {3, Role::NVAR, P_NVAR},
    {4, Role::S0, P_S0},
    {5, Role::X1, "(1X,'THE HALF SATURATION CONSTANT (MG/L): ',$)"},
    {6, Role::X2, "(1X,'MAXIMUM SUBSTRATE UTILIZATION RATE (MG/(L HR)):',$)"},
    {7, Role::VIEW, P_NONE},
    {8, Role::ENTER, P_NONE},
    {9, Role::WEIGHT, "(1X,' ENTER B FOR BISQUARE OR N FOR NO WEIGHTING: ',$)"},
    {10, Role::TUNIT, "(1X,' ENTER TIME UNITS (S)ec (M)in (H)rs (D)ays: ',$)"},
    {11, Role::DEBUG, P_DEBUG},
};

}  // namespace

// Designated initialisers must keep the order in which Variant declares its fields. Of the six
// entries this alone sets regime_note to true and uses the W_VARSO wording. X1, X2 and X3 are KS,
// YLD and Umax in the menu, the report and the optimized line alike.
const Variant VARSO = {
    .file = VARSO_FILE,
    .banner_word = " VARSO ",
    .banner_lines = {"   ESTIMATOR OF VARSO KINETIC PARAMETERS    ", B_BLANK, B_BASED, B_SIMPLEX, B_BISQUARE, B_BLANK},
    .title_format = "(2/,1X,'                       V A R S O',/,1X,4X,60('-'))",
    .screen_format = SCREEN_4(L_X0, "1X,' 6)  THE HALF SATURATION CONSTANT (MG/L)      :  ',G12.4",
                 "1X,' 7)  THE MICROBIAL YIELD COEFFICIENT (MG/MG)  :  ',G12.4",
                 "1X,' 8)  THE MAXIMUM SPECIFIC GROWTH RATE (1/HR)  :  ',G12.4"),
    .screen_items = SCREEN_C2,
    .selections = SELECT_VARSO,
    .report_title_format = REPORT_TITLE("'            O F   V A R S O   P A R A M E T E R S'"),
    .report_settings_format = REPORT_4(L_X0, "1X,' 6)  THE HALF SATURATION CONSTANT (MG/L)      :  ',G12.4",
                 "1X,' 7)  THE MICROBIAL YIELD COEFFICIENT (MG/MG)  :  ',G12.4",
                 "1X,' 8)  THE MAXIMUM SPECIFIC GROWTH RATE (1/HR)  :  ',G12.4", W_VARSO),
    .report_items = REPORT_C2,
    .optimized_format = OPTIMIZED_3(" KS= ", "   YLD= ", "   Umax= "),
    .regime_note = true,
    .model = model_ops<Varso>(),
};

// Shares VARSO's role lists and its microbial concentration row; X1 is here a dimensionless
// saturation coefficient, printed as KC.
const Variant BRELKAN = {
    .file = BRELKAN_FILE,
    .banner_word = "BRELKAN",
    .banner_lines = {"  ESTIMATOR OF BRELKAN KINETIC PARAMETERS   ", B_BLANK, B_BASED, B_SIMPLEX, B_BISQUARE, B_BLANK},
    .title_format = "(2/,1X,'                    B R E L K A N',/,1X,4X,60('-'))",
    .screen_format = SCREEN_4(L_X0, "1X,' 6)  THE BRELKAN SATURATION COEFF.(-)         :  ',G12.4",
                 "1X,' 7)  THE MICROBIAL YIELD COEFFICIENT (MG/MG)  :  ',G12.4",
                 "1X,' 8)  THE MAXIMUM SPECIFIC GROWTH RATE(1/HR)   :  ',G12.4"),
    .screen_items = SCREEN_C2,
    .selections = SELECT_BRELKAN,
    .report_title_format = REPORT_TITLE("'          O F   B R E L K A N  P A R A M E T E R S'"),
    .report_settings_format = REPORT_4(L_X0, "1X,' 6)  THE BRELKAN SATURATION COEFF.(-)         :  ',G12.4",
                 "1X,' 7)  THE MICROBIAL YIELD COEFFICIENT (MG/MG)  :  ',G12.4",
                 "1X,' 8)  THE MAXIMUM SPECIFIC GROWTH RATE (1/HR)  :  ',G12.4", W_TYPE),
    .report_items = REPORT_C2,
    .optimized_format = OPTIMIZED_3(" KC= ", "   YLD= ", "   Umax= "),
    .regime_note = false,
    .model = model_ops<Brelkan>(),
};

// The abbreviation CNST. makes the item 6 label exactly as long as the others; one more letter
// would push its colon and value out of the column.
const Variant QUERVAL = {
    .file = QUERVAL_FILE,
    .banner_word = "QUERVAL",
    .banner_lines = {"    ESTIMATOR OF KINETIC PARAMETERS         ", "      FOR UNCOMPETITIVE INHIBITION          ", B_BASED,
         B_SIMPLEX, B_BISQUARE, B_BLANK},
    .title_format = "(2/,1X,'                    Q U E R V A L',/,1X,4X,60('-'))",
    .screen_format = SCREEN_4(L_CI, "1X,' 6)  THE UNCOMPETITIVE INHIBITION CNST. (MG/L):  ',G12.4",
                 "1X,' 7)  THE MICHAELIS CONSTANT (MG/L)            :  ',G12.4",
                 "1X,' 8)  THE LIMITING RATE (1/HR)                 :  ',G12.4"),
    .screen_items = SCREEN_C2,
    .selections = SELECT_QUERVAL,
    .report_title_format = REPORT_TITLE("'          O F   Q U E R V A L  P A R A M E T E R S'"),
    .report_settings_format = REPORT_4(L_CI, "1X,' 6)  THE UNCOMPETITIVE INHIBITION CNST. (MG/L):  ',G12.4",
                 "1X,' 7)  THE MICHAELIS CONSTANT (MG/L)            :  ',G12.4",
                 "1X,' 8)  THE LIMITING RATE (1/HR)                 :  ',G12.4", W_TYPE),
    .report_items = REPORT_C2,
    .optimized_format = OPTIMIZED_3(" KU= ", "   KM= ", "   VM= "),
    .regime_note = false,
    .model = model_ops<Querval>(),
};

// Same layout as QUERVAL, but X1 is the competitive constant, printed as KC. BRELKAN prints KC
// too, for its saturation coefficient, so the label alone does not tell the quantity.
const Variant FADRIEL = {
    .file = FADRIEL_FILE,
    .banner_word = "FADRIEL",
    .banner_lines = {"    ESTIMATOR OF KINETIC PARAMETERS         ", "       FOR COMPETITIVE INHIBITION           ", B_BASED,
         B_SIMPLEX, B_BISQUARE, B_BLANK},
    .title_format = "(2/,1X,'                    F A D R I E L',/,1X,4X,60('-'))",
    .screen_format = SCREEN_4(L_CI, "1X,' 6)  THE COMPETITIVE INHIBITION CONST. (MG/L) :  ',G12.4",
                 "1X,' 7)  THE MICHAELIS CONSTANT (MG/L)            :  ',G12.4",
                 "1X,' 8)  THE LIMITING RATE (1/HR)                 :  ',G12.4"),
    .screen_items = SCREEN_C2,
    .selections = SELECT_FADRIEL,
    .report_title_format = REPORT_TITLE("'          O F   F A D R I E L  P A R A M E T E R S'"),
    .report_settings_format = REPORT_4(L_CI, "1X,' 6)  THE COMPETITIVE INHIBITION CONST. (MG/L) :  ',G12.4",
                 "1X,' 7)  THE MICHAELIS CONSTANT (MG/L)            :  ',G12.4",
                 "1X,' 8)  THE LIMITING RATE (1/HR)                 :  ',G12.4", W_TYPE),
    .report_items = REPORT_C2,
    .optimized_format = OPTIMIZED_3(" KC= ", "   KM= ", "   VM= "),
    .regime_note = false,
    .model = model_ops<Fadriel>(),
};

// Its rows are written out because the items after S0 are numbered one lower than in SCREEN_4. A
// new row means changing the format, SCREEN_PIV and SELECT_PIVRAXEN together. The banner word has
// eight letters, where the other five fill seven characters.
const Variant PIVRAXEN = {
    .file = PIVRAXEN_FILE,
    .banner_word = "PIVRAXEN",
    .banner_lines = {"  ESTIMATOR OF SUBSTRATE INHIBITION KINETIC ", "               PARAMETERS                   ", B_BASED,
         B_SIMPLEX, B_BISQUARE, B_BLANK},
    .title_format = "(2/,1X,'                 P I V R A X E N',/,1X,4X,60('-'))",
    .screen_format = "(" SCREEN_HEAD L_NOBS ",/," L_NP ",/," L_NVAR ",/," L_S0 ",2/," L_GUESSES ",/,"
        "1X,' 5)  THE MICHAELIS CONSTANT (MG/L)            :  ',G12.4,/,"
        "1X,' 6)  THE SUBSTRATE INHIBITION CONSTANT (MG/L) :  ',G12.4,/,"
        "1X,' 7)  THE LIMITING RATE (1/HR)                 :  ',G12.4,2/,"
        "1X,' 8)  VIEW THE EXISTING DATA SET ',/,"
        "1X,' 9)  TIME UNITS ((S)ec (M)in (H)ours (D)ays   :  ',A1,/,"
        "1X,'10)  ENTER NEW DATA POINTS (NOTE: UPDATE (1))',/,"
        "1X,'11)  BISQUARE WEIGHTING IN FITTING (Y OR N)   :  ',A1,/,"
        "1X,'12)  DEBUG LEVEL OF OUTPUT (Y OR N)           :  ',A1,/," L_SAVE ",/)",
    .screen_items = SCREEN_PIV,
    .selections = SELECT_PIVRAXEN,
    .report_title_format = REPORT_TITLE("'          O F   P I V R A X E N  P A R A M E T E R S'"),
    .report_settings_format = REPORT_HEAD ",2/," L_GUESSES ",/," L_GUESSES_RULE ",/,"
        "1X,' 5)  THE MICHAELIS CONSTANT (MG/L)            :  ',G12.4,/,"
        "1X,' 6)  THE SUBSTRATE INHIBITION CONSTANT (MG/L) :  ',G12.4,/,"
        "1X,' 7)  THE LIMITING RATE (1/HR)                 :  ',G12.4,/,"
        "1X,' 8)  TYPE OF WEIGHTING ((B)ISQUARE OR (N)ONE) :  ',A1,3/)",
    .report_items = REPORT_PIV,
    .optimized_format = OPTIMIZED_3(" KM= ", "   KI= ", "   VM= "),
    .regime_note = false,
    .model = model_ops<Pivraxen>(),
};

// The two-parameter program: OPTIMIZED_3 expects three labels, so the optimized line is written
// out with two fields, KS for X1 and Umax for X2. The screen adds an INPUT OUTPUT heading above
// item 7, which takes no value and so leaves SCREEN_SOL unaffected.
const Variant SOLKAR = {
    .file = SOLKAR_FILE,
    .banner_word = "SOLKAR ",
    .banner_lines = {"   ESTIMATOR OF MICHAELIS SOLKAR KINETIC    ", "               PARAMETERS                   ", B_BLANK,
         B_BLANK, "  BASED ON SIMPLEX OPTIMIZATION OF A LEAST  ", "    SQUARES FIT WITH BISQUARED WEIGHTING    "},
    .title_format = "(2/,1X,'                     S O L K A R',/,1X,4X,60('-'))",
    .screen_format = "(" SCREEN_HEAD L_NOBS ",/," L_NP ",/," L_NVAR ",2/," L_S0 ",2/," L_GUESSES ",/," L_GUESSES_RULE ",/,"
        "1X,' 5)  THE HALF SATURATION CONSTANT (MG/L)      :  ',G12.4,/,"
        "1X,' 6)  THE MAXIMUM SUBS. UTIL. RATE (MG/(L HR)) :  ',G12.4,2/,"
        "1X,'                  INPUT OUTPUT',/,"
        "1X,'                  ------------',/,"
        "1X,' 7)  VIEW THE EXISTING DATA SET  ',/,"
        "1X,' 8)  ENTER NEW DATA POINTS (NOTE: UPDATE (1))',/,"
        "1X,' 9)  TYPE OF WEIGHTING (B)ISQUARE OR (N)ONE   :  ',A1,/,"
        "1X,'10)  TIME UNITS (S)ec (M)in (H)ours (D)ays    :  ',A1,/,"
        "1X,'11)  DEBUG LEVEL OF OUTPUT (Y OR N)           :  ',A1,/," L_SAVE ",/)",
    .screen_items = SCREEN_SOL,
    .selections = SELECT_SOLKAR,
    .report_title_format = REPORT_TITLE("'O F  M I C H A E L I S   S O L K A R ',1X,'P A R A M E T E R S'"),
    .report_settings_format = REPORT_HEAD ",2/," L_GUESSES ",/," L_GUESSES_RULE ",/,"
        "1X,' 5)  THE MICHAELIS CONSTANT (MG/L)            :  ',G12.4,/,"
        "1X,' 6)  THE MAXIMUM SUBS. UTIL. RATE (MG/(L HR)) :  ',G12.4,/,"
        "1X,' 7)  TYPE OF WEIGHTING                        :  ',A1,3/)",
    .report_items = REPORT_SOL,
    .optimized_format = "(/,1X,'  OPTIMIZED PARAMETER ESTIMATES:',2/,1X,' KS= ',G12.4,'   Umax= ',G12.4)",
    .regime_note = false,
    .model = model_ops<Solkar>(),
};

}  // namespace kin
