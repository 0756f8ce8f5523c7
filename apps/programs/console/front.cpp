/*
 * Runs the settings dialogue on one RunState: the file is loaded into it, each pass draws the
 * screen from it, and a chosen menu row changes it in place. Small lookups map a row's role to the
 * field it shows or edits, so screen and prompts follow the variant's menu table. Choosing the
 * SAVE row leaves the loop; the settings are then written to the file, and the fit's data are
 * derived from them last.
 */
#include "console/front.hpp"

#include <vector>

#include "console/data_file.hpp"
#include "console/pause.hpp"
#include "console/variant.hpp"
#include "console/keyboard.hpp"
#include "kinetics/records/units.hpp"

namespace kin {
namespace {

// Gives the address of the real setting a row edits, or null when the role has none; act relies on
// the null to skip reading a number. For GUESS, row.parameter is used directly as the index into
// X.
double* real_of(RunState& run, const MenuRow& row) {
  switch (row.role) {
    case Role::S0: return &run.settings.S0;
    case Role::C2: return &run.settings.C2;
    case Role::GUESS: return &run.settings.X[row.parameter];
    default: return nullptr;
  }
}

char* letter_of(RunState& run, Role role) {
  switch (role) {
    case Role::TUNIT: return &run.settings.TUNIT;
    case Role::WEIGHT: return &run.settings.WEIGHT;
    case Role::DEBUG: return &run.DEBUG;
    default: return nullptr;
  }
}

}  // namespace

// The letters are passed as one-character views into run, not as numbers, so they refer to the
// run's own storage. A role without a value gives 0.
Item role_item(const RunState& run, Role role, int parameter) {
  switch (role) {
    case Role::NOBS: return run.settings.NOBS;
    case Role::NP: return run.settings.NP;
    case Role::NVAR: return run.settings.NVAR;
    case Role::S0: return run.settings.S0;
    case Role::C2: return run.settings.C2;
    case Role::GUESS: return run.settings.X[parameter];
    case Role::TUNIT: return std::string_view(&run.settings.TUNIT, 1);
    case Role::WEIGHT: return std::string_view(&run.settings.WEIGHT, 1);
    case Role::DEBUG: return std::string_view(&run.DEBUG, 1);
    default: return 0;
  }
}

namespace {

// The values of the screen's lines that show one, from the top.
std::vector<Item> screen_items(const RunState& run) {
  // The items must come in the order of the menu rows that show a value, since the screen's format
  // takes them one after another.
  std::vector<Item> items;
  for (const MenuRow& row : run.variant.menu)
    if (shows_value(row.role)) items.push_back(role_item(run, row.role, row.parameter));
  return items;
}

// A count typed at the menu, refused with a message when the table cannot hold it or no
// data set can have it; the previous value is kept then.
struct CountLimits {
  int least, most;
  const char* too_few;   // format of the refusal below `least`
  const char* too_many;  // format of the refusal above `most`
};

// Both limits are themselves allowed: with 0 and 100, an answer of 100 is stored, while 101 or -1
// writes its message and leaves count as it was.
void read_count(Console& con, int& count, const CountLimits& limits) {
  const int value = con.keyboard.read_integer();
  if (value < limits.least) {
    write(con.screen, limits.too_few);
    return;
  }
  if (value > limits.most) {
    write(con.screen, limits.too_many);
    return;
  }
  count = value;
}

// A data set may have no observations yet (the fit then refuses to start), but every
// observation holds at least the time and one concentration.
const CountLimits OBSERVATIONS{0, MAXOBS,
                               "(1X,'THE NUMBER OF OBSERVATIONS CANNOT BE NEGATIVE: THE NUMBER IS NOT CHANGED')",
                               "(1X,'THE TABLE HOLDS AT MOST 100 OBSERVATIONS: THE NUMBER IS NOT CHANGED')"};
const CountLimits VARIABLES{MINVAR, MAXVAR,
                            "(1X,'AN OBSERVATION HOLDS AT LEAST 2 VARIABLES: THE NUMBER IS NOT CHANGED')",
                            "(1X,'THE TABLE HOLDS AT MOST 10 VARIABLES: THE NUMBER IS NOT CHANGED')"};

// Shows the first 60 rows of the table, whatever NOBS is, in three blocks of 20 that read
// downwards. The items are gathered across the blocks, so the second line holds observations 2, 22
// and 42. The format takes six values a record and is used again for each further line.
void view_data(RunState& run, Console& con) {
  write(con.screen, "(1X,3(6X,'X',11X,'Y',6X),/,1X,6(2X,11('-')))");
  std::vector<Item> items;
  for (int i = 0; i < 20; ++i)
    for (int block = 0; block < 3; ++block) {
      items.emplace_back(run.settings.DATA[i + 20 * block][0]);
      items.emplace_back(run.settings.DATA[i + 20 * block][1]);
    }
  write(con.screen, "(6(G10.3,3X))", items);
  pause(con);
}

void enter_data(RunState& run, Console& con) {
  const int nvar = std::min(run.settings.NVAR, MAXVAR);
  // The whole table is cleared in the columns in use, not just the rows about to be typed, so no
  // old observations remain behind a shorter new set. The prompts fill only columns 0 and 1;
  // further variables stay 0.
  for (auto& row : run.settings.DATA)
    for (int j = 0; j < nvar; ++j) row[j] = 0.0;
  const int nobs = std::min(run.settings.NOBS, MAXOBS);
  for (int i = 0; i < nobs; ++i) {
    write(con.screen, "('+','ENTER X(',I2,')(REAL NUMBER WITH DECIMAL): ',$)", {i + 1});
    run.settings.DATA[i][0] = con.keyboard.read_real();
    write(con.screen, "('+','ENTER Y(',I2,')(REAL NUMBER WITH DECIMAL): ',$)", {i + 1});
    run.settings.DATA[i][1] = con.keyboard.read_real();
  }
}

void act(RunState& run, Console& con, const MenuRow& row) {
  switch (row.role) {
    case Role::VIEW:
      view_data(run, con);
      return;
    case Role::ENTER:
      enter_data(run, con);
      return;
    case Role::SAVE:
      return;
    default:
      break;
  }
  // One prompt serves every remaining role. The four tests below exclude each other, because a
  // count role has neither a real nor a letter field, so at most one answer is read.
  write(con.screen, prompt_format(row).c_str());
  if (row.role == Role::NOBS) read_count(con, run.settings.NOBS, OBSERVATIONS);
  if (row.role == Role::NVAR) read_count(con, run.settings.NVAR, VARIABLES);
  if (double* v = real_of(run, row)) *v = con.keyboard.read_real();
  if (char* c = letter_of(run, row.role)) *c = con.keyboard.read_a1();
}

}  // namespace

void FRONT(RunState& run, Console& con) {
  const Variant& v = run.variant;
  load_run_data(run, v.file.file_name);
  // Set after the load so that the model's number of parameters replaces whatever the loaded
  // settings hold.
  run.settings.NP = v.file.model.NP;
  const std::string title = title_format(v), screen = settings_screen_format(v);
  while (true) {
    write(con.screen, title.c_str());
    write(con.screen, screen.c_str(), screen_items(run));
    write(con.screen, "(1X,'ENTER YOUR SELECTION HERE (X): ',$)");
    // A blank answer reads as 0, which is looked up in the menu like any other number.
    const MenuRow* row = selection(v, con.keyboard.read_i2());
    if (!row) continue;  // a number the menu does not offer shows the screen again
    if (row->role == Role::SAVE) break;
    act(run, con, *row);
  }
  save_run_data(run, v.file.file_name);
  // The factor must be worked out before fit_data, which takes it as an argument; the previous
  // TFAC is passed in as well.
  run.TFAC = time_factor(run.settings.TUNIT, run.TFAC);
  run.fit = fit_data(v.file, run.settings, run.TFAC);
}

}  // namespace kin
