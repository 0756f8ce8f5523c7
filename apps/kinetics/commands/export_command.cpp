#include "commands/export_command.hpp"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include <fmt/format.h>

#include "input/input_rules.hpp"
#include "kinetics/datafile/fit_data.hpp"
#include "output/message_text.hpp"
#include "output/no_overwrite.hpp"
#include "output/output_file.hpp"

namespace kin::cli {
namespace {

// The shortest text that reads back as the same double: import then edits the very value
// the file held, and the round trip gives the same records.
std::string shortest(double v) { return fmt::format("{}", v); }

}  // namespace

std::string csv_text(const DataFileContent& set, const std::string& source) {
  const analysis::ModelInfo& m = *set.program;
  const bool bisquare = asks_bisquare(layout_of(m), set.weight_letter);
  const TimeUnit unit = data_set_unit(set, source);
  // The source's name stays on its comment line: a line end in it would start a line of
  // its own, which import could read as a setting.
  std::string text =
      fmt::format("# exported by kinetics from {}; `kinetics import` reads these settings back\n", printable(source));
  text += fmt::format("# model = {}\n", m.name);
  text += fmt::format("# s0 = {}\n", shortest(set.s0));
  if (!m.second.empty()) text += fmt::format("# {} = {}\n", lower_case(m.second), shortest(set.second));
  text += fmt::format("# time-unit = {}\n", to_string(unit));
  // The programs' unit: a data file holds no other, and fit labels the results with it.
  text += "# conc-unit = mg/L\n";
  text += fmt::format("# weighting = {}\n", bisquare ? "bisquare" : "none");
  std::string start;
  for (size_t j = 0; j < set.guesses.size(); ++j)
    start += (j ? "," : "") + m.parameters[j] + "=" + shortest(set.guesses[j]);
  text += "# start = " + start + "\n";
  // Every further variable of an observation as var3, var4, ...: import writes them back.
  text += fmt::format("time_{},concentration", to_string(unit));
  for (int k = 3; k <= set.nvar; ++k) text += fmt::format(",var{}", k);
  text += "\n";
  for (size_t i = 0; i < set.t.size(); ++i) {
    text += shortest(set.t[i]) + "," + shortest(set.c[i]);
    if (i < set.extra.size())
      for (double v : set.extra[i]) text += "," + shortest(v);
    text += "\n";
  }
  return text;
}

void run_export(const ExportArgs& args) {
  const analysis::ModelInfo* named = model_of_option(args.model);
  const analysis::ModelInfo* by_name = program_of_file_name(args.data_file);
  if (named && by_name && named != by_name)
    throw InputError(args.data_file, 0, 0,
                     "is " + std::string(by_name->name) + "'s data file, not " + std::string(named->name) + "'s");
  const DataFileContent set = read_data_set(args.data_file, layout_program(args.data_file, named));
  const std::string text = csv_text(set, args.data_file);
  const std::string out = args.out.empty() ? "-" : args.out;
  refuse_to_replace(out, args.force);
  write_output(out, text, "CSV file");
}

void register_export(CLI::App& app) {
  auto args = std::make_shared<ExportArgs>();
  CLI::App* sub = app.add_subcommand(
      "export", "Write a program's input data file as CSV, with its settings as # comment lines");
  sub->add_option("DATAFILE", args->data_file, "VARSIN.DAT, BRELIN.DAT, QUERVAL.DAT, FADRIN.DAT, PIVRIN.DAT or SOLKIN.DAT")
      ->required();
  sub->add_option("--model", args->model, "the program, for a data file under another name");
  sub->add_option("--out", args->out, "the CSV file to write (default: standard output)");
  sub->add_flag("--force", args->force, "replace an existing file");
  sub->callback([args] { run_export(*args); });
}

}  // namespace kin::cli
