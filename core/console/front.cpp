/*
 * Runs the settings dialogue over one shared RunState. FRONT loads the file, then redraws the
 * screen and passes each chosen number to act until 99 is entered. Roles tie the menu to the run:
 * role_item reads a setting for display, while real_of and letter_of give act the place to store a
 * typed one. Saving comes before the times are converted, so the file keeps the user's own unit.
 */
#include "core/console/front.hpp"

#include <vector>

#include "core/console/data_file.hpp"
#include "core/console/pause.hpp"
#include "core/console/variant.hpp"
#include "core/console/keyboard.hpp"
#include "core/records/units.hpp"

namespace kin {
namespace {

// Null for a role that is not a real number, which act uses to tell what kind of value to read.
double* real_of(RunState& run, Role role) {
  switch (role) {
    case Role::S0: return &run.fit.S0;
    case Role::C2: return &run.fit.C2;
    case Role::X1: return &run.X[0];
    case Role::X2: return &run.X[1];
    case Role::X3: return &run.X[2];
    default: return nullptr;
  }
}

char* letter_of(RunState& run, Role role) {
  switch (role) {
    case Role::TUNIT: return &run.TUNIT;
    case Role::WEIGHT: return &run.WEIGHT;
    case Role::DEBUG: return &run.DEBUG;
    default: return nullptr;
  }
}

}  // namespace

Item role_item(const RunState& run, Role role) {
  switch (role) {
    case Role::NOBS: return run.fit.NOBS;
    case Role::NP: return run.NP;
    case Role::NVAR: return run.fit.NVAR;
    case Role::S0: return run.fit.S0;
    case Role::C2: return run.fit.C2;
    case Role::X1: return run.X[0];
    case Role::X2: return run.X[1];
    case Role::X3: return run.X[2];
    // The length is given because a single char has no terminator.
    case Role::TUNIT: return std::string_view(&run.TUNIT, 1);
    case Role::WEIGHT: return std::string_view(&run.WEIGHT, 1);
    case Role::DEBUG: return std::string_view(&run.DEBUG, 1);
    default: return 0;
  }
}

namespace {

// Keeps the order of the roles, which must match the fields of the screen format.
std::vector<Item> items_of(RunState& run, std::span<const Role> roles) {
  std::vector<Item> items;
  for (Role r : roles) items.push_back(role_item(run, r));
  return items;
}

// A count typed at the menu, refused with a message when the table cannot hold it or no
// data set can have it; the previous value is kept then.
struct CountLimits {
  int least, most;
  const char* too_few;   // format of the refusal below `least`
  const char* too_many;  // format of the refusal above `most`
};

// Both limits are themselves accepted. With limits 0 and 100, typing 101 shows the second message
// and leaves count alone.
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
// The messages spell out 2 and 10, so they must change along with MINVAR and MAXVAR.
const CountLimits VARIABLES{MINVAR, MAXVAR,
                            "(1X,'AN OBSERVATION HOLDS AT LEAST 2 VARIABLES: THE NUMBER IS NOT CHANGED')",
                            "(1X,'THE TABLE HOLDS AT MOST 10 VARIABLES: THE NUMBER IS NOT CHANGED')"};

void view_data(RunState& run, Console& con) {
  write(con.screen, "(1X,3(6X,'X',11X,'Y',6X),/,1X,6(2X,11('-')))");
  std::vector<Item> items;
  for (int i = 0; i < 20; ++i)
    for (int block = 0; block < 3; ++block) {
      // Three blocks side by side, each read downward: the first line shows observations 1, 21 and
      // 41, the last 20, 40 and 60.
      items.emplace_back(run.fit.DATA[i + 20 * block][0]);
      items.emplace_back(run.fit.DATA[i + 20 * block][1]);
    }
  write(con.screen, "(6(G10.3,3X))", items);
  pause(con);
}

// Clears the used columns of every row first, so rows beyond the new observations hold no old
// values there.
void enter_data(RunState& run, Console& con) {
  // Capped so that a count larger than the table cannot index past a row.
  const int nvar = std::min(run.fit.NVAR, MAXVAR);
  for (auto& row : run.fit.DATA)
    for (int j = 0; j < nvar; ++j) row[j] = 0.0;
  const int nobs = std::min(run.fit.NOBS, MAXOBS);
  for (int i = 0; i < nobs; ++i) {
    write(con.screen, "('+','ENTER X(',I2,')(REAL NUMBER WITH DECIMAL): ',$)", {i + 1});
    run.fit.DATA[i][0] = con.keyboard.read_real();
    write(con.screen, "('+','ENTER Y(',I2,')(REAL NUMBER WITH DECIMAL): ',$)", {i + 1});
    run.fit.DATA[i][1] = con.keyboard.read_real();
  }
}

// Counts go through read_count for their limits; other typed values are stored as read.
void act(RunState& run, Console& con, const Selection& s) {
  switch (s.role) {
    case Role::NOBS:
      write(con.screen, s.prompt);
      read_count(con, run.fit.NOBS, OBSERVATIONS);
      return;
    case Role::NVAR:
      write(con.screen, s.prompt);
      read_count(con, run.fit.NVAR, VARIABLES);
      return;
    case Role::NP:
      // Only the prompt is shown: the number of parameters belongs to the model and cannot be
      // changed here.
      write(con.screen, s.prompt);
      return;
    case Role::VIEW:
      view_data(run, con);
      return;
    case Role::ENTER:
      enter_data(run, con);
      return;
    default:
      break;
  }
  write(con.screen, s.prompt);
  // No role is both a real and a letter, so at most one of these two reads the keyboard.
  if (double* v = real_of(run, s.role)) *v = con.keyboard.read_real();
  if (char* c = letter_of(run, s.role)) *c = con.keyboard.read_a1();
}

}  // namespace

void FRONT(RunState& run, Console& con) {
  const Variant& v = run.variant;
  load_data_file(run, v.file.file_name);
  // Set after loading, so the model's parameter count overrides the one in the file.
  run.NP = v.model.NP;
  while (true) {
    write(con.screen, v.title_format);
    write(con.screen, v.screen_format, items_of(run, v.screen_items));
    write(con.screen, "(1X,'ENTER YOUR SELECTION HERE (X): ',$)");
    const int ISEL = con.keyboard.read_i2();
    if (ISEL == 99) break;
    // A number that matches no selection does nothing, and the screen is drawn again.
    for (const Selection& s : v.selections)
      if (s.number == ISEL) act(run, con, s);
  }
  // Must precede the scaling below, or the converted times would be saved and converted again at
  // the next load.
  save_data_file(run, v.file.file_name);
  // Worked out only now because the dialogue may have changed the time unit.
  run.TFAC = time_factor(run.TUNIT, run.TFAC);
  const int nobs = std::min(run.fit.NOBS, MAXOBS);
  for (int i = 0; i < nobs; ++i) run.fit.DATA[i][0] *= run.TFAC;
}

}  // namespace kin
