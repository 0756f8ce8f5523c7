// Scripted runs of all six programs on what once lost the data set or passed a failure as
// success: counts no data set can have, typed or loaded; a data set of no observations; a
// screen that cannot be written; lower-case answers at the weighting and debug prompts; the
// owner of a saved file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "reliability/harness.hpp"

namespace kin::test {
namespace {

const std::string NL = "\r\n";
const std::string SELECT = " ENTER YOUR SELECTION HERE (X): ";
const std::string PAUSE_LINE = "Press <Enter> to continue . . .\r\n";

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
          run_program(p.name, dir, scripted(std::to_string(selection_of(p, c.role)) + "\n" + c.typed + "\n99\n"));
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
      const ProgramResult r = run_program(p.name, dir, scripted("99\n"));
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
    const int values = 1 + (p.variant->file.has_c2() ? 1 : 0) + p.variant->file.model.NP;
    const std::string saved = with_count(first_records(p.example, 1 + values), 1, 0);
    for (bool typed : {true, false}) {
      const std::string where = p.name + (typed ? ", typed" : ", loaded");
      ScratchDir dir;
      dir.write(p.data_file, typed ? p.example : with_count(p.example, 1, 0));
      dir.write(p.report_file, earlier);
      const std::string keys = typed ? std::to_string(selection_of(p, Role::NOBS)) + "\n0\n99\n" : "99\n";
      const ProgramResult r = run_program(p.name, dir, scripted(keys));
      EXPECT_EQ(r.status, 2) << where;
      EXPECT_EQ(closing_report(r.screen), " *** NO OBSERVATIONS TO FIT: THE INPUT DATA FILE IS SAVED") << where;
      EXPECT_EQ(r.screen.find("STARTING ERROR FUNCTION VALUE"), std::string::npos) << where;
      EXPECT_EQ(dir.read(p.data_file), saved) << where;
      EXPECT_EQ(dir.read(p.report_file), earlier) << where;
      EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{p.data_file, p.report_file})) << where;
    }
  }
}

// How many positions two texts of one length differ in, when each is `upper` in `a` and
// `lower` in `b`; -1 when they differ otherwise.
int letters_apart(const std::string& a, const std::string& b, char upper, char lower) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (a[i] != upper || b[i] != lower) return -1;
    ++n;
  }
  return n;
}

// A lower-case answer at the weighting or debug prompt means what the upper-case one does:
// the same fit, screen and report, the letter stored and shown as typed (the settings
// screen after the answer, the data file for the weighting, SOLKAR's report).
TEST(GuardedRuns, LowerCaseAnswersMeanTheUpperCase) {
  for (const Program& p : all_programs()) {
    const char weight = p.variant->file.weight_letter_is_b ? 'B' : 'Y';
    for (Role role : {Role::WEIGHT, Role::DEBUG}) {
      const char upper = role == Role::WEIGHT ? weight : 'Y';
      const char lower = static_cast<char>(std::tolower(upper));
      const std::string where = p.name + (role == Role::WEIGHT ? ", weighting " : ", debug ") + lower;
      auto run_with = [&](char letter, ScratchDir& dir) {
        dir.write(p.data_file, p.example);
        return run_program(p.name, dir, scripted(std::to_string(selection_of(p, role)) + "\n" + letter + "\n99\n"));
      };
      ScratchDir as_upper, as_lower, as_none;
      const ProgramResult a = run_with(upper, as_upper), b = run_with(lower, as_lower), n = run_with('N', as_none);
      EXPECT_EQ(a.status, 0) << where;
      EXPECT_EQ(b.status, 0) << where;
      EXPECT_EQ(letters_apart(a.screen, b.screen, upper, lower), 1) << where;
      EXPECT_EQ(letters_apart(as_upper.read(p.data_file), as_lower.read(p.data_file), upper, lower),
                role == Role::WEIGHT ? 1 : 0)
          << where;
      EXPECT_EQ(letters_apart(as_upper.read(p.report_file), as_lower.read(p.report_file), upper, lower),
                role == Role::WEIGHT && p.variant->file.weight_letter_is_b ? 1 : 0)
          << where;
      // The answer has an effect: without it the run differs in more than its letter.
      EXPECT_NE(letters_apart(a.screen, n.screen, upper, 'N'), 1) << where;
    }
  }
}

struct OffScreenRun {
  int status = -1;     // exit status, or 128 + signal
  std::string errors;  // standard error
};

const std::string CLOSED_PIPE = "<a pipe nobody reads>";

// Runs `p` in `dir` with `input` on standard input and standard output on `screen` (a
// device, a file or CLOSED_PIPE), under a file size limit of `limit` bytes (0: none).
OffScreenRun run_off_screen(const Program& p, const ScratchDir& dir, const std::string& input,
                            const std::string& screen, rlim_t limit = 0) {
  ScratchDir aside;  // the script and standard error, out of the working folder
  aside.write("keys", input);
  const std::string binary = std::string(KIN_BIN_DIR) + "/" + p.name;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(aside.file("keys").c_str(), O_RDONLY);
    int out = -1;
    if (screen == CLOSED_PIPE) {
      int ends[2];
      if (pipe(ends) == 0 && close(ends[0]) == 0) out = ends[1];
    } else {
      out = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    const int err = open(aside.file("errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    if (limit) {
      struct rlimit l {limit, limit};
      setrlimit(RLIMIT_FSIZE, &l);
    }
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), aside.read("errors")};
}

// A screen that cannot be written is said once on standard error and ends the run with
// status 2. On a full device the first screen write fails at the banner: nothing is saved
// and no report is written. On a screen file that fills up only after the save (a file size
// limit above the menu's screens and the files), the files are those of a sound run.
// A closed pipe is not a failure to report: SIGPIPE ends the program.
TEST(GuardedRuns, AScreenThatCannotBeWritten) {
  for (const Program& p : all_programs()) {
    const std::string told = p.name + ": cannot write the screen: " + std::strerror(ENOSPC) + "\n";
    const std::string earlier = "THE REPORT OF AN EARLIER RUN\r\n";
    {
      ScratchDir dir;
      dir.write(p.data_file, p.example);
      dir.write(p.report_file, earlier);
      const OffScreenRun r = run_off_screen(p, dir, scripted("99\n"), "/dev/full");
      EXPECT_EQ(r.status, 2) << p.name;
      EXPECT_EQ(r.errors, told) << p.name;
      EXPECT_EQ(dir.read(p.data_file), p.example) << p.name;
      EXPECT_EQ(dir.read(p.report_file), earlier) << p.name;
      EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{p.data_file, p.report_file})) << p.name;
    }
    {
      // A closed pipe ends the program by its signal, as a shell's pipeline expects.
      ScratchDir dir;
      dir.write(p.data_file, p.example);
      const OffScreenRun r = run_off_screen(p, dir, scripted("99\n"), CLOSED_PIPE);
      EXPECT_EQ(r.status, 128 + SIGPIPE) << p.name;
      EXPECT_EQ(r.errors, "") << p.name;
      EXPECT_EQ(dir.read(p.data_file), p.example) << p.name;
      EXPECT_EQ(listing(dir.path()), std::vector<std::string>{p.data_file}) << p.name;
    }
    ScratchDir sound;
    sound.write(p.data_file, p.example);
    ASSERT_EQ(run_program(p.name, sound, scripted("99\n")).status, 0) << p.name;
    ScratchDir dir, aside;
    dir.write(p.data_file, p.example);
    const OffScreenRun r = run_off_screen(p, dir, scripted("99\n"), aside.file("screen"), 8192);
    EXPECT_EQ(r.status, 2) << p.name;
    EXPECT_EQ(r.errors, p.name + ": cannot write the screen: " + std::strerror(EFBIG) + "\n") << p.name;
    EXPECT_EQ(aside.read("screen").size(), 8192u) << p.name;
    EXPECT_EQ(dir.read(p.data_file), sound.read(p.data_file)) << p.name;
    EXPECT_EQ(dir.read(p.report_file), sound.read(p.report_file)) << p.name;
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{p.data_file, p.report_file})) << p.name;
  }
}

// A save replaces the file with one of the same owner, group and mode: the input data file
// at 99 and the report after the fit, both of another owner than the one who runs them.
TEST(GuardedRuns, ASaveKeepsTheOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  const uid_t owner = 1234;
  const gid_t group = 4321;
  for (const Program& p : all_programs()) {
    ScratchDir dir;
    dir.write(p.data_file, p.example);
    dir.write(p.report_file, "THE REPORT OF AN EARLIER RUN\r\n");
    for (const std::string& f : {p.data_file, p.report_file}) {
      ASSERT_EQ(chown(dir.file(f).c_str(), owner, group), 0) << f;
      ASSERT_EQ(chmod(dir.file(f).c_str(), 0640), 0) << f;
    }
    struct stat before;
    ASSERT_EQ(stat(dir.file(p.data_file).c_str(), &before), 0);
    const ProgramResult r = run_program(p.name, dir, scripted("99\n"));
    EXPECT_EQ(r.status, 0) << p.name;
    for (const std::string& f : {p.data_file, p.report_file}) {
      struct stat st;
      ASSERT_EQ(stat(dir.file(f).c_str(), &st), 0) << f;
      EXPECT_EQ(st.st_uid, owner) << f;
      EXPECT_EQ(st.st_gid, group) << f;
      EXPECT_EQ(st.st_mode & 07777, 0640u) << f;
    }
    struct stat after;
    ASSERT_EQ(stat(dir.file(p.data_file).c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << p.name << ": the file is replaced, not written in place";
  }
}

}  // namespace
}  // namespace kin::test
