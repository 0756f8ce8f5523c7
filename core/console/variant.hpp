#pragma once
// What distinguishes the six programs, as data: names and files, texts of the banner,
// the settings screen, the prompts and the report, the data-file layout and the model.
// Adding a program means adding one of these tables and a zero function.

#include <span>

#include "core/console/console.hpp"
#include "core/datafile/layout.hpp"
#include "core/model/objective.hpp"

namespace kin {

// The values and actions that screens, selections and records refer to.
enum class Role {
  NOBS,    // number of observations
  NP,      // number of parameters (fixed; its selection only shows a message)
  NVAR,    // number of variables per observation
  S0,      // initial substrate concentration
  C2,      // the second concentration: X0 or CI
  X1,      // initial guesses of the parameters
  X2,
  X3,
  VIEW,    // view the data set
  TUNIT,   // time-unit letter
  ENTER,   // enter new data points
  WEIGHT,  // weighting answer
  DEBUG,   // debug answer
};

struct Selection {
  int number;
  Role role;
  const char* prompt;  // record format of the prompt (for NP the whole message line)
};

struct Variant {
  const DataFileLayout& file;  // the program's name, its files and the data-file layout

  // Banner: the word between its arrows (7 or 8 characters) and the six text lines of its box.
  const char* banner_word;
  const char* banner_lines[6];

  // Settings menu.
  const char* title_format;   // settings-screen title
  const char* screen_format;  // settings screen, one write of `screen_items`
  std::span<const Role> screen_items;
  std::span<const Selection> selections;  // in ascending order; 99 saves and runs

  // Report.
  const char* report_title_format;
  const char* report_settings_format;  // one write of `report_items`
  std::span<const Role> report_items;
  const char* optimized_format;  // optimized-parameters record (screen and report)
  bool regime_note;              // SIMKIN's note (VARSO)

  ModelOps model;
};

}  // namespace kin
