/*
 * Turns the file arguments and the --s0, --x0 and --ci values into one InputOptions per file, then
 * loads the curves. load_files splits the arguments, drops repeats, and hands the rest to
 * options_per_file, which counts the curves of all files, checks the list lengths against that
 * total and only then cuts the lists into shares. A running curve index ties a file to its place
 * in the lists, so the order of the files must stay the same from counting to loading.
 */
#include "input/curve_conditions.hpp"

#include <algorithm>
#include <cstdio>

#include "output/message_text.hpp"
#include "output/no_overwrite.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include "input/csv_table.hpp"
#include "input/input_rules.hpp"
#include "output/message_text.hpp"

namespace kin::cli {
namespace {

// Follows links and accepts a directory as well; a stat that fails for any reason, not just a
// missing file, counts as not existing.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The list's values for curves [first, first + count); a single value is everyone's.
std::vector<double> share_of(const std::vector<double>& list, size_t first, size_t count) {
  // An empty result means "no list of its own", which leaves the single value in InputOptions in
  // force. The test on first also keeps the begin iterator within the list.
  if (list.size() < 2 || first >= list.size()) return {};
  // With {0, 0.0269, 0.05}, first 1 and count 2, end is 3 and the share is {0.0269, 0.05}.
  const size_t end = std::min(list.size(), first + count);
  return {list.begin() + static_cast<long>(first), list.begin() + static_cast<long>(end)};
}

void check_count(const char* option, const std::vector<double>& list, size_t curves) {
  if (list.size() < 2 || list.size() == curves) return;
  throw InputError(option, 0, 0,
                   fmt::format("{} values for {} curve{}: give one value per curve, in the order of the files and "
                               "their columns, or one for all",
                               list.size(), curves, curves == 1 ? "" : "s"));
}

}  // namespace

FileArgument file_argument(const std::string& argument) {
  FileArgument file;
  file.path = argument;
  const size_t colon = argument.rfind(':');
  // The last colon splits, so earlier ones stay in the path. The existence test comes before any
  // parsing: a file really named "a:ci=1" is opened under that name.
  if (colon == std::string::npos || exists(argument)) return file;
  const std::string conditions = argument.substr(colon + 1);
  if (conditions.find('=') == std::string::npos) return file;
  file.path = argument.substr(0, colon);
  size_t pos = 0;
  // Running while pos equals the size gives a trailing comma an empty last item: "s0=2," ends in
  // an item without a key, which is refused below.
  while (pos <= conditions.size()) {
    const size_t comma = std::min(conditions.find(',', pos), conditions.size());
    const std::string item = conditions.substr(pos, comma - pos);
    pos = comma + 1;
    const size_t eq = item.find('=');
    const std::string key = lower_case(trim_view(item.substr(0, eq == std::string::npos ? item.size() : eq)));
    const std::optional<double> v = eq == std::string::npos ? std::nullopt : read_number(item.substr(eq + 1));
    // The key is matched trimmed and in lower case; a key given twice keeps its last value.
    std::optional<double>* target = key == "s0" ? &file.s0 : key == "x0" ? &file.x0 : key == "ci" ? &file.ci : nullptr;
    if (!target)
      throw InputError(argument, 0, 0, quoted_input(item) + " after the file's name is none of s0=V, x0=V, ci=V");
    // Also reached by a known key without '=', such as "s0" alone, since v is empty then.
    if (!v) throw InputError(argument, 0, 0, "the value of " + key + " is not a number: " + quoted_input(item));
    *target = v;
  }
  return file;
}

// The first of the columns is the time and the others give a curve each: "1,2,3" has two commas,
// so three items and two curves. A data file counts as one whatever --columns says, and so does a
// CSV read with its default columns.
size_t curves_of_file(const std::string& path, const InputOptions& options) {
  if (options.columns.empty() || is_data_file_name(path, options)) return 1;
  const size_t items = 1 + static_cast<size_t>(std::count(options.columns.begin(), options.columns.end(), ','));
  return items > 1 ? items - 1 : 1;
}

void check_list_counts(const InputOptions& options, size_t curves) {
  check_count("--s0", options.s0_each, curves);
  check_count("--x0", options.x0_each, curves);
  check_count("--ci", options.ci_each, curves);
}

bool has_lists(const InputOptions& options) {
  return options.s0_each.size() > 1 || options.x0_each.size() > 1 || options.ci_each.size() > 1;
}

InputOptions options_of_file(const FileArgument& f, const InputOptions& options, size_t first) {
  InputOptions o = options;
  const size_t count = curves_of_file(f.path, options);
  o.s0_each = share_of(options.s0_each, first, count);
  o.x0_each = share_of(options.x0_each, first, count);
  o.ci_each = share_of(options.ci_each, first, count);
  // The file's own conditions are its curves', whatever the lists say.
  if (f.s0) o.s0 = f.s0, o.s0_each.clear();
  // The list's share must go too: load_data_file_curve prefers a non-empty list to the single
  // value, so a share left here would override the file's own condition.
  if (f.x0) o.x0 = f.x0, o.x0_each.clear();
  if (f.ci) o.ci = f.ci, o.ci_each.clear();
  return o;
}

// If a.csv gives two curves and b.csv one, a list needs three values; a.csv takes those from index
// 0 and b.csv the one at index 2. A file with its own conditions still uses up its places in the
// lists.
std::vector<InputOptions> options_per_file(const std::vector<FileArgument>& files, const InputOptions& options) {
  size_t total = 0;
  for (const FileArgument& f : files) total += curves_of_file(f.path, options);
  // Must come before the shares are cut, since share_of shortens a share without complaint where
  // the list ends early.
  check_list_counts(options, total);
  std::vector<InputOptions> out;
  size_t first = 0;
  for (const FileArgument& f : files) {
    out.push_back(options_of_file(f, options, first));
    first += curves_of_file(f.path, options);
  }
  return out;
}

FileCurves load_files(const std::vector<std::string>& arguments, const InputOptions& options) {
  std::vector<FileArgument> files;
  for (const std::string& a : arguments) {
    FileArgument f = file_argument(a);
    // The same file named twice (a.csv ./a.csv, a link) with the same conditions is the
    // same observations: fitted twice they would count as twice the data.
    auto same = std::find_if(files.begin(), files.end(), [&](const FileArgument& g) {
      // Unset conditions compare equal to each other but not to a value, so "a.csv" and
      // "a.csv:ci=0" are both kept.
      return same_file(g.path, f.path) && g.s0 == f.s0 && g.x0 == f.x0 && g.ci == f.ci;
    });
    if (same != files.end()) {
      std::fprintf(stderr, "kinetics: %s is %s again (the same file): read once\n", printable(f.path).c_str(),
                   printable(same->path).c_str());
      // Skipped before the curves are counted, so a repeat takes no place in the lists.
      continue;
    }
    files.push_back(std::move(f));
  }
  const std::vector<InputOptions> per_file = options_per_file(files, options);
  FileCurves out;
  for (size_t i = 0; i < files.size(); ++i)
    for (LoadedCurve& c : load_curves(files[i].path, per_file[i])) {
      out.curves.push_back(std::move(c));
      // Pushed once per curve, not per file, which keeps files[i] the path of curves[i].
      out.files.push_back(files[i].path);
    }
  return out;
}

}  // namespace kin::cli
