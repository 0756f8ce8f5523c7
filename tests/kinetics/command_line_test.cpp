// The command line with one subcommand registered is the command line with all of
// them: every help text, usage error and refusal the same, and the command itself
// prints each help text as the app of every subcommand does.

#include "commands/command_registry.hpp"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "kinetics/kinetics_run.hpp"
#include "support/program_run.hpp"

namespace kin::cli {
namespace {

struct Parsed {
  bool failed = false;  // CLI11 stopped the parse (help, a usage error); else err is the refusal
  int status = 0;
  std::string out, err;
};

// The arguments parsed by an app registered for `first`, as the command reports what
// CLI11 stops at; a subcommand that runs here refuses its input, which does not exist.
Parsed parse(const std::vector<std::string>& args, std::string_view first) {
  const auto app = kinetics_app(first);
  std::vector<std::string> words = {"kinetics"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  Parsed p;
  try {
    app->parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    std::ostringstream out, err;
    p.failed = true;
    p.status = app->exit(e, out, err);
    p.out = out.str();
    p.err = err.str();
  } catch (const std::exception& e) {  // the subcommand ran and refused its input
    p.err = e.what();
  }
  return p;
}

const std::vector<std::string> SUBCOMMANDS = {"models", "fit", "compare", "batch", "merge", "plot", "import", "export"};

TEST(CommandLine, OneSubcommandRegisteredParsesAsAllOfThem) {
  std::vector<std::vector<std::string>> cases = {
      {},
      {"--help"},
      {"-h"},
      {"nosuch"},
      {"FIT", "--help"},
      {"--bogus", "fit"},
      {"fit"},
      {"fit", "--bogus", "a.csv"},
      {"fit", "a.csv", "batch"},
      {"fit", "--help", "batch"},
      {"fit", "--level", "2", "a.csv"},
      {"batch", "--jobs", "many", "curves"},
      {"batch", "--shard"},
      {"batch", "fit", "--help"},
      {"compare", "--model"},
      {"models", "extra"},
      {"merge"},
      {"plot", "--help", "--out"},
      {"import", "--bogus"},
      {"export", "models"},
  };
  for (const std::string& name : SUBCOMMANDS) cases.push_back({name, "--help"});
  for (const std::vector<std::string>& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    const Parsed all = parse(args, "");
    const Parsed one = parse(args, args.empty() ? "" : args.front());
    EXPECT_EQ(one.failed, all.failed) << shown;
    EXPECT_EQ(one.status, all.status) << shown;
    EXPECT_EQ(one.out, all.out) << shown;
    EXPECT_EQ(one.err, all.err) << shown;
  }
  // The help of the whole command lists every subcommand.
  const Parsed help = parse({"--help"}, "--help");
  for (const std::string& name : SUBCOMMANDS) EXPECT_NE(help.out.find("  " + name + " "), std::string::npos) << name;
}

TEST(CommandLine, TheCommandPrintsEveryHelpAsTheAppOfAllSubcommands) {
  test::ScratchDir dir;
  std::vector<std::vector<std::string>> cases = {{"--help"}};
  for (const std::string& name : SUBCOMMANDS) cases.push_back({name, "--help"});
  for (const std::vector<std::string>& args : cases) {
    const test::KineticsRun run = test::run_kinetics(args, dir.path());
    const Parsed all = parse(args, "");
    EXPECT_EQ(run.status, 0) << args.front();
    EXPECT_EQ(run.out, all.out) << args.front();
    EXPECT_EQ(run.err, "") << args.front();
  }
}

}  // namespace
}  // namespace kin::cli
