#pragma once
// What distinguishes the six programs, as data: texts of the banner, the settings screen,
// the prompts and the report, beside the program's data-file layout (which holds its
// names, files and the objective it fits). Adding a program means its zero function, its
// law's entry in the companion's table of laws with a data-file layout (src/laws/layouts.cpp,
// src/analysis/models.cpp), one of these tables and a main.

#include <span>
#include <string>

#include "console/console.hpp"
#include "kinetics/datafile/layout.hpp"
#include "kinetics/objective/objective.hpp"

namespace kin {

// What a settings line shows and, on the menu, what its selection does.
enum class Role {
  NOBS,    // number of observations
  NP,      // number of parameters (fixed; its selection only shows a message)
  NVAR,    // number of variables per observation
  S0,      // initial substrate concentration
  C2,      // the second concentration: X0 or CI
  GUESS,   // the initial guess of one parameter (the line's `parameter`)
  VIEW,    // view the data set
  TUNIT,   // time-unit letter
  ENTER,   // enter new data points
  WEIGHT,  // weighting answer
  DEBUG,   // debug answer
  SAVE,    // save the input data file and run
};

// A text line above a settings line, optionally underlined by a rule of dashes as long as
// its words.
struct Heading {
  const char* text = nullptr;  // after the record's leading blank; nullptr for none
  bool ruled = false;
};

// One selection of the settings menu: its line on the screen and what choosing it does.
// A line with a value shows the label padded to the colon at column 47, then the value.
struct MenuRow {
  int number;
  Role role;
  int parameter = 0;         // which parameter, for Role::GUESS
  const char* label;         // the line's text after its number
  const char* prompt = "";   // what the selection asks (for NP the whole message line)
  bool gap_above = false;    // a blank line above the row and its heading
  Heading heading = {};
};

// One line of the report's settings block; the report numbers its lines 1, 2, 3 ... in order.
struct ReportRow {
  Role role;
  int parameter = 0;  // which parameter, for Role::GUESS
  const char* label;
  bool gap_above = false;
  Heading heading = {};
};

struct Variant {
  const DataFileLayout& file;  // the program's name, its files, the parameters' names, the
                               // layout and the objective it fits

  // Banner: the word between its arrows (7 or 8 characters) and the six text lines of its box.
  const char* banner_word;
  const char* banner_lines[6];

  // Settings menu: the spaced-out name above it and its selections, in ascending order.
  const char* title;
  std::span<const MenuRow> menu;

  // Report: the program's line of its title and the settings block.
  const char* report_title;
  std::span<const ReportRow> report_settings;
  bool regime_note;  // SIMKIN's note (VARSO)
};

// The record formats the tables compose.
std::string title_format(const Variant& v);            // above the settings screen
std::string settings_screen_format(const Variant& v);  // one write of settings_screen_items
std::string prompt_format(const MenuRow& row);         // what a selection writes before it reads
std::string report_title_format(const Variant& v);
std::string report_settings_format(const Variant& v);  // one write of report_settings_items
std::string optimized_format(const Variant& v);        // optimized-parameters record (screen and report)

// The selection of a number, nullptr for a number the menu does not offer.
const MenuRow* selection(const Variant& v, int number);

// Whether a line of this role shows a value after its label.
bool shows_value(Role role);

}  // namespace kin
