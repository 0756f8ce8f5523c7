// Faults of the file system and signals: each run ends with a one-line report or the
// signal's default action, the input data file intact and no temporary file left behind.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "console/pause.hpp"
#include "kinetics/records/failure.hpp"
#include "kinetics/records/file_io.hpp"
#include "reliability/harness.hpp"

namespace kin::test {
namespace {

// A folder made immutable for the life of the guard: nothing in it can be created,
// removed or renamed, whoever runs the test.
class Immutable {
 public:
  explicit Immutable(const std::string& folder) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
    int flags = 0;
    if (fd_ < 0 || ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
    flags |= FS_IMMUTABLE_FL;
    ok_ = ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ~Immutable() {
    int flags = 0;
    if (ok_ && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = false;
};

std::vector<std::string> names(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(Faults, WorkingFolderThatCannotBeWritten) {
  for (const Program& p : all_programs()) {
    // The data file cannot be saved: the run ends at 99, before the fit.
    {
      ScratchDir dir;
      dir.write(p.data_file, p.example);
      Immutable guard(dir.path());
      if (!guard.ok()) GTEST_SKIP() << "this file system cannot make a folder immutable";
      const ProgramResult r = run_program(p.name, dir, scripted("99\n"));
      EXPECT_EQ(r.status, 2) << p.name;
      EXPECT_EQ(closing_report(r.screen).rfind(" *** CANNOT CREATE THE INPUT DATA FILE " + p.data_file + " (", 0), 0u)
          << p.name << ": " << last_line(r.screen);
      EXPECT_EQ(r.screen.find("STARTING ERROR FUNCTION VALUE"), std::string::npos) << p.name;
      EXPECT_EQ(dir.read(p.data_file), p.example) << p.name;
      EXPECT_EQ(listing(dir.path()), std::vector<std::string>{p.data_file}) << p.name;
    }
    // The data file is a link into a folder that can be written: it is saved there, and
    // the report cannot be created in the working folder.
    {
      ScratchDir dir, elsewhere;
      elsewhere.write(p.data_file, p.example);
      std::filesystem::create_symlink(elsewhere.file(p.data_file), dir.file(p.data_file));
      Immutable guard(dir.path());
      const ProgramResult r = run_program(p.name, dir, scripted("99\n"));
      EXPECT_EQ(r.status, 2) << p.name;
      EXPECT_EQ(closing_report(r.screen).rfind(" *** CANNOT CREATE THE REPORT FILE " + p.report_file + " (", 0), 0u)
          << p.name << ": " << last_line(r.screen);
      EXPECT_EQ(elsewhere.read(p.data_file), p.example) << p.name;  // a program-written file saves unchanged
      EXPECT_EQ(listing(elsewhere.path()), std::vector<std::string>{p.data_file}) << p.name;
      EXPECT_EQ(listing(dir.path()), std::vector<std::string>{p.data_file}) << p.name;
    }
  }
}

TEST(Faults, ReportFileThatCannotBeWritten) {
  struct Case {
    const char* what;
    void (*make)(const ScratchDir& dir, const std::string& report);
    const char* report;  // the start of the closing report
  };
  const Case cases[] = {
      {"a folder", [](const ScratchDir& d, const std::string& f) { std::filesystem::create_directory(d.file(f)); },
       " *** CANNOT CREATE THE REPORT FILE "},
      {"a link to a full disk",
       [](const ScratchDir& d, const std::string& f) { std::filesystem::create_symlink("/dev/full", d.file(f)); },
       " *** CANNOT WRITE THE REPORT FILE "},
  };
  for (const Program& p : all_programs())
    for (const Case& c : cases) {
      const std::string where = p.name + ", report file is " + c.what;
      ScratchDir dir;
      dir.write(p.data_file, p.example);
      c.make(dir, p.report_file);
      const ProgramResult r = run_program(p.name, dir, scripted("99\n"));
      EXPECT_EQ(r.status, 2) << where;
      EXPECT_EQ(closing_report(r.screen).rfind(c.report + p.report_file + " (", 0), 0u)
          << where << ": " << last_line(r.screen);
      EXPECT_EQ(dir.read(p.data_file), p.example) << where;
      EXPECT_EQ(listing(dir.path()), names({p.data_file, p.report_file})) << where;
    }
}

// A disk that fills up while the report is written (a file size limit): the earlier
// report stays whole.
TEST(Faults, DiskFullDuringTheReportKeepsTheEarlierReport) {
  for (const Program& p : all_programs()) {
    ScratchDir dir;
    dir.write(p.data_file, p.example);
    const std::string earlier = "THE REPORT OF AN EARLIER RUN\r\n";
    dir.write(p.report_file, earlier);
    Running run(p.name, dir.path(), [] {
      signal(SIGXFSZ, SIG_DFL);  // the program itself turns the signal into a failed write
      struct rlimit limit {2048, 2048};  // the data file fits, the report does not
      setrlimit(RLIMIT_FSIZE, &limit);
    });
    run.type(scripted("99\n"));
    run.end_keyboard();
    EXPECT_EQ(run.finish(), 2) << p.name;
    EXPECT_EQ(closing_report(run.screen).rfind(" *** CANNOT WRITE THE REPORT FILE " + p.report_file + " (FILE TOO LARGE)", 0), 0u)
        << p.name << ": " << last_line(run.screen);
    EXPECT_EQ(dir.read(p.report_file), earlier) << p.name;
    EXPECT_EQ(dir.read(p.data_file), p.example) << p.name;
    EXPECT_EQ(listing(dir.path()), names({p.report_file, p.data_file})) << p.name;
  }
}

TEST(Faults, DataFileThatCannotBeRead) {
  struct Case {
    const char* what;
    void (*make)(const ScratchDir& dir, const std::string& name);
  };
  const Case cases[] = {
      {"a folder", [](const ScratchDir& d, const std::string& f) { std::filesystem::create_directory(d.file(f)); }},
      {"a link to itself", [](const ScratchDir& d, const std::string& f) { std::filesystem::create_symlink(f, d.file(f)); }},
      {"a link to nowhere", [](const ScratchDir& d, const std::string& f) { std::filesystem::create_symlink("MISSING", d.file(f)); }},
      // Endless NUL bytes without a line end: the loader gives up after its longest line.
      {"a link to a full disk", [](const ScratchDir& d, const std::string& f) { std::filesystem::create_symlink("/dev/full", d.file(f)); }},
      {"a named pipe nobody writes to", [](const ScratchDir& d, const std::string& f) { mkfifo(d.file(f).c_str(), 0644); }},
  };
  for (const Program& p : all_programs())
    for (const Case& c : cases) {
      const std::string where = p.name + ", data file is " + c.what;
      ScratchDir dir;
      c.make(dir, p.data_file);
      const auto before = listing(dir.path());
      const ProgramResult r = run_program(p.name, dir, scripted("99\n"));
      EXPECT_EQ(r.status, 2) << where;
      const std::string report = closing_report(r.screen);
      EXPECT_EQ(report.rfind(" *** ", 0), 0u) << where << ": " << last_line(r.screen);
      EXPECT_NE(report.find(p.data_file), std::string::npos) << where << ": " << report;
      EXPECT_EQ(r.screen.find("INPUT SETTINGS"), std::string::npos) << where;  // before the menu
      EXPECT_EQ(listing(dir.path()), before) << where;
    }
}

TEST(Faults, DataFileWithoutReadPermission) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root from reading";
  const Program& p = all_programs()[0];
  ScratchDir dir;
  dir.write(p.data_file, p.example);
  chmod(dir.file(p.data_file).c_str(), 0);
  const ProgramResult r = run_program(p.name, dir, scripted("99\n"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(closing_report(r.screen), " *** CANNOT OPEN THE INPUT DATA FILE " + p.data_file + " (PERMISSION DENIED)");
}

// SIGINT and SIGTERM at the banner's pause and at a prompt end the run by the signal;
// nothing in the folder changes.
TEST(Faults, SignalAtAPauseOrAPrompt) {
  struct Case {
    const char* where;
    std::string typed;
    std::string shown;  // what the screen shows when the program waits
  };
  for (const Program& p : {all_programs()[0], all_programs()[5]})
    for (const Case& c : {Case{"banner pause", "", "Press <Enter> to continue . . .\r\n"},
                          Case{"selection prompt", "\n", "ENTER YOUR SELECTION HERE (X): "},
                          Case{"data entry", "\n" + std::to_string(selection_of(p, Role::ENTER)) + "\n",
                               "+ENTER X( 1)(REAL NUMBER WITH DECIMAL): "}})
      for (int sig : {SIGINT, SIGTERM}) {
        const std::string where = p.name + ", " + c.where + ", signal " + std::to_string(sig);
        ScratchDir dir;
        dir.write(p.data_file, p.example);
        Running run(p.name, dir.path());
        run.type(c.typed);
        ASSERT_TRUE(run.wait_for(c.shown)) << where << "\n" << run.screen;
        kill(run.pid(), sig);
        EXPECT_EQ(run.finish(), 128 + sig) << where;
        EXPECT_EQ(dir.read(p.data_file), p.example) << where;
        EXPECT_EQ(listing(dir.path()), std::vector<std::string>{p.data_file}) << where;
      }
}

// A signal while a save is in progress removes its temporary file: the replaced file is
// kept as it was and the folder holds nothing new.
TEST(Faults, SignalDuringASaveRemovesTheTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    ScratchDir dir;
    dir.write("VARSIN.DAT", "THE OLD FILE\r\n");
    const std::string path = dir.file("VARSIN.DAT");
    pid_t pid = fork();
    if (pid == 0) {
      install_interrupt_handlers();
      try {
        ReplacedFile file(path, "INPUT DATA FILE");
        raise(sig);
      } catch (...) {
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << ", status " << status;
    EXPECT_EQ(dir.read("VARSIN.DAT"), "THE OLD FILE\r\n");
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"VARSIN.DAT"});
  }
}

TEST(ReplacedFile, ReplacesWholeKeepsModeAndLeavesNoTemporary) {
  ScratchDir dir;
  dir.write("F.DAT", "OLD\r\n");
  chmod(dir.file("F.DAT").c_str(), 0640);
  {
    ReplacedFile f(dir.file("F.DAT"), "INPUT DATA FILE");
    EXPECT_EQ(listing(dir.path()).size(), 2u);  // the temporary file beside it
    EXPECT_EQ(dir.read("F.DAT"), "OLD\r\n");    // untouched until committed
    f.commit("NEW\r\n");
  }
  EXPECT_EQ(dir.read("F.DAT"), "NEW\r\n");
  struct stat st;
  ASSERT_EQ(stat(dir.file("F.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"F.DAT"});
  // One that is never committed is discarded.
  { ReplacedFile f(dir.file("F.DAT"), "INPUT DATA FILE"); }
  EXPECT_EQ(dir.read("F.DAT"), "NEW\r\n");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"F.DAT"});
}

TEST(ReplacedFile, ALinkedFileIsReplacedAndTheLinkKept) {
  ScratchDir dir, target;
  target.write("REAL.DAT", "OLD\r\n");
  std::filesystem::create_symlink(target.file("REAL.DAT"), dir.file("LINK.DAT"));
  ReplacedFile(dir.file("LINK.DAT"), "REPORT FILE").commit("NEW\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("LINK.DAT")));
  EXPECT_EQ(target.read("REAL.DAT"), "NEW\r\n");
  EXPECT_EQ(listing(target.path()), std::vector<std::string>{"REAL.DAT"});
}

TEST(ReplacedFile, AFailedWriteIsReportedAndLeavesNothing) {
  ScratchDir dir;
  std::filesystem::create_symlink("/dev/full", dir.file("OUT.DAT"));
  try {
    ReplacedFile f(dir.file("OUT.DAT"), "REPORT FILE");
    f.commit(std::string(100000, 'X'));
    ADD_FAILURE() << "the write to a full disk was not reported";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status(), EXIT_ERROR);
    EXPECT_NE(end.report().find("CANNOT WRITE THE REPORT FILE"), std::string::npos) << end.report();
    EXPECT_NE(end.report().find("NO SPACE LEFT ON DEVICE"), std::string::npos) << end.report();
  }
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"OUT.DAT"});
}

}  // namespace
}  // namespace kin::test
