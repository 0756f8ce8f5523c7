#include "commands/merge_command.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "batch/batch_table.hpp"
#include "commands/exit_status.hpp"
#include "input/input.hpp"
#include "output/output_file.hpp"

namespace kin::cli {
namespace {

struct Row {
  std::string file, column;
  std::string text;
  size_t part = 0;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string read_part(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw InputError(name, 0, 0, "cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct MergeArgs {
  std::string out = "-";  // standard output
  std::vector<std::string> parts;
};

}  // namespace

std::string merge_summaries(const std::vector<std::string>& names, const std::vector<std::string>& texts) {
  std::string header;
  size_t columns = 0;
  std::vector<Row> rows;
  std::vector<std::string> cells;
  for (size_t p = 0; p < texts.size(); ++p) {
    const std::vector<std::string> lines = lines_of(texts[p]);
    if (lines.empty() || lines[0].rfind("file,column,model,", 0) != 0)
      throw InputError(names[p], 1, 1, "not a batch summary (no header file,column,model,...)");
    if (header.empty()) {
      header = lines[0];
      parse_csv_record(header, cells);
      columns = cells.size();
    } else if (lines[0] != header) {
      throw InputError(names[p], 1, 1, "its header differs from that of " + names[0] + " (another model?)");
    }
    for (size_t i = 1; i < lines.size(); ++i) {
      if (!parse_csv_record(lines[i], cells) || cells.size() != columns)
        throw InputError(names[p], static_cast<int>(i + 1), 1,
                         "a row of " + std::to_string(cells.size()) + " cells, not " + std::to_string(columns));
      rows.push_back({cells[0], cells[1], lines[i], p});
    }
  }
  // A file's curves all go to one slice; a file in two parts means the parts overlap.
  std::map<std::string, size_t> part_of;
  for (const Row& r : rows) {
    auto [at, fresh] = part_of.emplace(r.file, r.part);
    if (!fresh && at->second != r.part)
      throw InputError(names[r.part], 0, 0, r.file + " is also in " + names[at->second] + " (the parts overlap)");
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.file < b.file; });
  std::string out = header + "\n";
  for (const Row& r : rows) out += r.text + "\n";
  return out;
}

void register_merge(CLI::App& app) {
  auto args = std::make_shared<MergeArgs>();
  CLI::App* sub = app.add_subcommand("merge", "Join the summaries of a batch's --shard slices into one.");
  sub->add_option("--out,-o", args->out, "the joined summary CSV (default: standard output)");
  sub->add_option("parts", args->parts, "the slices' summary CSV files")->required();
  sub->callback([args] {
    try {
      std::vector<std::string> texts;
      for (const std::string& name : args->parts) texts.push_back(read_part(name));
      write_output(args->out, merge_summaries(args->parts, texts), "summary file");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kinetics merge: %s\n", e.what());
      throw CLI::RuntimeError(EXIT_BAD_INPUT);
    }
  });
}

}  // namespace kin::cli
