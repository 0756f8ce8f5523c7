/*
 * Joins several summary CSV texts into one and writes the result. The command's callback reads
 * every part into memory, hands the texts to the merge, and opens the way to the output only once
 * the merge has returned. The merge checks each part on its own while collecting its rows, then
 * checks the parts against each other, and last sorts and joins the rows. A refusal at any step
 * ends in one message on standard error and the bad-input exit status.
 */
#include "commands/merge_command.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "batch/batch_table.hpp"
#include "batch/summary_cells.hpp"
#include "commands/exit_status.hpp"
#include "input/csv_table.hpp"
#include "input/input.hpp"
#include "output/message_text.hpp"
#include "output/output_file.hpp"

namespace kin::cli {
namespace {

// A summary of many curves is larger than a curve's file; this is far beyond any batch
// of this world and still a bound against a device that never ends.
constexpr size_t MAX_SUMMARY = size_t{1} << 30;

struct Row {
  std::string file;  // as the batch knew it, for the order
  // A view that is still used after the part's record list is gone, so the text given to the merge
  // must stay alive until the rows are joined.
  std::string_view text;
  size_t part = 0;
};

struct MergeArgs {
  std::string out = "-";  // standard output
  std::vector<std::string> parts;
};

// The position of a cell in the header, or none.
size_t cell_index(const std::vector<std::string>& header, std::string_view name) {
  auto at = std::find(header.begin(), header.end(), name);
  return at == header.end() ? header.size() : static_cast<size_t>(at - header.begin());
}

}  // namespace

std::string merge_summaries(const std::vector<std::string>& names, const std::vector<std::string>& texts) {
  std::string_view header;
  std::vector<std::string> header_cells, cells;
  size_t termination = 0;
  std::vector<Row> rows;
  for (size_t p = 0; p < texts.size(); ++p) {
    const CsvRecords part = csv_records(texts[p]);
    const std::vector<CsvRecord>& records = part.records;
    if (records.empty() || records[0].text.rfind("file,column,model,", 0) != 0)
      throw InputError(names[p], 1, 1, "not a batch summary (no header file,column,model,...)");
    if (part.torn)
      throw InputError(names[p], records.back().line, 0,
                       "its last row is torn (it ends without a line end): the part was cut short");
    // The prefix test above means an accepted header is never empty, so an empty one here can only
    // mean the first part.
    if (header.empty()) {
      header = records[0].text;
      parse_csv_record(header, header_cells);
      termination = cell_index(header_cells, "termination");
    } else if (records[0].text != header) {
      throw InputError(names[p], 1, 1, "its header differs from that of " + names[0] + " (another model?)");
    }
    // Made anew for each part, so it finds repeats within one part only; a file repeated across
    // parts is caught by part_of below.
    std::map<std::pair<std::string, std::string>, int> line_of;  // a curve's row, by file and column
    size_t interrupted = 0;
    int first_interrupted = 0;
    for (size_t i = 1; i < records.size(); ++i) {
      const CsvRecord& record = records[i];
      if (!parse_csv_record(record.text, cells) || cells.size() != header_cells.size())
        throw InputError(names[p], record.line, 1,
                         "a row of " + std::to_string(cells.size()) + " cells, not " +
                             std::to_string(header_cells.size()));
      // The count rises only on a match, so the line kept is that of the first one. Without a
      // termination column the index equals cells.size() and the test is skipped.
      if (termination < cells.size() && cells[termination] == INTERRUPTED && interrupted++ == 0)
        first_interrupted = record.line;
      // The decoded name serves for comparing and sorting; the output keeps the record's own
      // bytes.
      std::string file = from_spreadsheet_text(cells[0]);
      auto [at, fresh] = line_of.try_emplace({file, from_spreadsheet_text(cells[1])}, record.line);
      if (!fresh)
        throw InputError(names[p], record.line, 1,
                         "the curve " + quoted_input(file) + (cells[1].empty() ? "" : " column " + quoted_input(cells[1])) +
                             " has a row already (line " + std::to_string(at->second) +
                             "): a part holds each curve once");
      rows.push_back({std::move(file), record.text, p});
    }
    if (interrupted > 0)
      throw InputError(names[p], first_interrupted, 0,
                       "the summary of an interrupted run: " + std::to_string(interrupted) +
                           " curves not fitted (their rows say " + std::string(INTERRUPTED) +
                           "); run its slice again");
  }
  // A file's curves all go to one slice; a file in two parts means the parts overlap.
  std::map<std::string, size_t> part_of;
  // With a.csv in parts 0 and 1, the second emplace finds 0 stored, 1 differs, and the merge
  // stops. Two columns of a.csv in part 0 pass.
  for (const Row& r : rows) {
    auto [at, fresh] = part_of.emplace(r.file, r.part);
    if (!fresh && at->second != r.part)
      throw InputError(names[r.part], 0, 0, quoted_input(r.file) + " is also in " + names[at->second] + " (the parts overlap)");
  }
  // Stability keeps a file's rows in their part's order: b.csv column 1, b.csv column 2, a.csv
  // becomes a.csv, b.csv column 1, b.csv column 2.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.file < b.file; });
  std::string out = std::string(header) + "\n";
  for (const Row& r : rows) {
    out += r.text;
    out += '\n';
  }
  return out;
}

void register_merge(CLI::App& app) {
  // The options write into this object during parsing, after this function has returned; the
  // callback's copy of the pointer keeps it alive.
  auto args = std::make_shared<MergeArgs>();
  CLI::App* sub = app.add_subcommand("merge", "Join the summaries of a batch's --shard slices into one.");
  sub->add_option("--out,-o", args->out, "the joined summary CSV (default: standard output)");
  sub->add_option("parts", args->parts, "the slices' summary CSV files")->required();
  sub->callback([args] {
    try {
      std::vector<std::string> texts;
      for (const std::string& name : args->parts) texts.push_back(read_text_file(name, MAX_SUMMARY, "a batch summary"));
      write_output(args->out, merge_summaries(args->parts, texts), "summary file");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kinetics merge: %s\n", printable(e.what()).c_str());
      throw CLI::RuntimeError(EXIT_BAD_INPUT);
    }
  });
}

}  // namespace kin::cli
