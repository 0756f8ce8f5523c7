// Scripted runs of all six programs on what once lost the data set or passed a failure as
// success: counts no data set can have, typed or loaded; a data set of no observations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability/harness.hpp"

namespace kin::test {
namespace {

const std::string NL = "\r\n";
const std::string SELECT = " ENTER YOUR SELECTION HERE (X): ";
const std::string PAUSE_LINE = "Press <Enter> to continue . . .\r\n";

// Enter at the banner, then `typed`, then 0 at any scale prompt.
std::string script(const std::string& typed) {
  std::string s = "\n" + typed;
  for (int i = 0; i < 50; ++i) s += "0\n";
  return s;
}

// The report that closes a transcript (it may follow an open prompt on the same line).
std::string closing_report(const std::string& screen) {
  const std::string line = last_line(screen);
  return line.substr(std::min(line.find(" *** "), line.size()));
}

// The transcript cut at each selection prompt: [0] ends with the first settings screen.
std::vector<std::string> by_selection(const std::string& screen) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = screen.find(SELECT, from)) != std::string::npos; from = at + SELECT.size())
    parts.push_back(screen.substr(from, at - from));
  parts.push_back(screen.substr(from));
  return parts;
}

// The example file with columns `first`..`first`+4 of its settings record replaced by `count`.
std::string with_count(const std::string& file, size_t first, int count) {
  std::string f = file;
  std::string field = std::to_string(count);
  field.insert(0, 5 - field.size(), ' ');
  f.replace(first, 5, field);
  return f;
}

// A count below what a data set can be is refused at the menu: the message follows the
// prompt, the settings screen comes back unchanged, and the save at 99 writes the file as
// it was (the examples are files the programs wrote themselves).
TEST(GuardedRuns, CountsRefusedAtTheMenu) {
  struct Case {
    Role role;
    const char* typed;
    const char* message;
  };
  const Case cases[] = {
      {Role::NOBS, "-1", " THE NUMBER OF OBSERVATIONS CANNOT BE NEGATIVE: THE NUMBER IS NOT CHANGED"},
      {Role::NOBS, "-10000", " THE NUMBER OF OBSERVATIONS CANNOT BE NEGATIVE: THE NUMBER IS NOT CHANGED"},
      {Role::NVAR, "1", " AN OBSERVATION HOLDS AT LEAST 2 VARIABLES: THE NUMBER IS NOT CHANGED"},
      {Role::NVAR, "0", " AN OBSERVATION HOLDS AT LEAST 2 VARIABLES: THE NUMBER IS NOT CHANGED"},
      {Role::NVAR, "-1", " AN OBSERVATION HOLDS AT LEAST 2 VARIABLES: THE NUMBER IS NOT CHANGED"},
  };
  for (const Program& p : all_programs())
    for (const Case& c : cases) {
      const std::string where = p.name + ", selection " + std::to_string(selection_of(p, c.role)) + ", " + c.typed;
      ScratchDir dir;
      dir.write(p.data_file, p.example);
      const ProgramResult r =
          run_program(p.name, dir, script(std::to_string(selection_of(p, c.role)) + "\n" + c.typed + "\n99\n"));
      EXPECT_EQ(r.status, 0) << where << ": " << last_line(r.screen);
      const auto parts = by_selection(r.screen);
      ASSERT_GE(parts.size(), 3u) << where;
      const std::string settings = parts[0].substr(parts[0].find(PAUSE_LINE) + PAUSE_LINE.size());
      // The count's prompt, on its line the message, then the settings screen as before.
      const size_t line_end = parts[1].find(NL);
      ASSERT_NE(line_end, std::string::npos) << where;
      EXPECT_TRUE(parts[1].substr(0, line_end).ends_with(c.message)) << where << ": " << parts[1].substr(0, line_end);
      EXPECT_EQ(parts[1].substr(line_end + NL.size()), settings) << where;
      EXPECT_EQ(dir.read(p.data_file), p.example) << where;
    }
}

// The same counts in a data file are refused at loading, before the menu, the file untouched;
// so is a file of blank lines, which reads as all zeros.
TEST(GuardedRuns, CountsRefusedAtLoading) {
  struct Case {
    const char* what;
    size_t first;  // first column of the count in the settings record (0-based)
    int count;
    const char* why;  // after " *** <file>, RECORD 1: "
  };
  const char* too_few_variables = " VARIABLES ARE FEWER THAN AN OBSERVATION HOLDS (2: THE TIME AND A CONCENTRATION)";
  const Case cases[] = {
      {"NOBS -1", 1, -1, " OBSERVATIONS: THE NUMBER CANNOT BE NEGATIVE"},
      {"NVAR 1", 11, 1, too_few_variables},
      {"NVAR 0", 11, 0, too_few_variables},
      {"NVAR -1", 11, -1, too_few_variables},
  };
  for (const Program& p : all_programs()) {
    std::vector<std::pair<std::string, std::string>> files;  // what, expected report
    for (const Case& c : cases)
      files.emplace_back(with_count(p.example, c.first, c.count),
                         " *** " + p.data_file + ", RECORD 1: " + std::to_string(c.count) + c.why);
    files.emplace_back(std::string(20, '\n'), " *** " + p.data_file + ", RECORD 1: 0" + too_few_variables);
    for (const auto& [file, report] : files) {
      const std::string where = p.name + ", " + report;
      ScratchDir dir;
      dir.write(p.data_file, file);
      const ProgramResult r = run_program(p.name, dir, script("99\n"));
      EXPECT_EQ(r.status, 2) << where;
      EXPECT_EQ(closing_report(r.screen), report) << where;
      EXPECT_EQ(r.screen.find("INPUT SETTINGS"), std::string::npos) << where;
      EXPECT_EQ(dir.read(p.data_file), file) << where;
      EXPECT_EQ(listing(dir.path()), std::vector<std::string>{p.data_file}) << where;
    }
  }
}

// The first `records` records of a file (CR LF line ends).
std::string first_records(const std::string& file, int records) {
  size_t end = 0;
  for (int i = 0; i < records; ++i) end = file.find(NL, end) + NL.size();
  return file.substr(0, end);
}

// No observations, typed or loaded: 99 saves the file, then the run stops with a message
// and status 2 before the fit; an earlier report stays as it was.
TEST(GuardedRuns, NoObservationsSavedAndNotFitted) {
  const std::string earlier = "THE REPORT OF AN EARLIER RUN\r\n";
  for (const Program& p : all_programs()) {
    const int values = 1 + (p.variant->has_c2 ? 1 : 0) + p.variant->model.NP;
    const std::string saved = with_count(first_records(p.example, 1 + values), 1, 0);
    for (bool typed : {true, false}) {
      const std::string where = p.name + (typed ? ", typed" : ", loaded");
      ScratchDir dir;
      dir.write(p.data_file, typed ? p.example : with_count(p.example, 1, 0));
      dir.write(p.report_file, earlier);
      const std::string keys = typed ? std::to_string(selection_of(p, Role::NOBS)) + "\n0\n99\n" : "99\n";
      const ProgramResult r = run_program(p.name, dir, script(keys));
      EXPECT_EQ(r.status, 2) << where;
      EXPECT_EQ(closing_report(r.screen), " *** NO OBSERVATIONS TO FIT: THE INPUT DATA FILE IS SAVED") << where;
      EXPECT_EQ(r.screen.find("STARTING ERROR FUNCTION VALUE"), std::string::npos) << where;
      EXPECT_EQ(dir.read(p.data_file), saved) << where;
      EXPECT_EQ(dir.read(p.report_file), earlier) << where;
      EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{p.data_file, p.report_file})) << where;
    }
  }
}

}  // namespace
}  // namespace kin::test
