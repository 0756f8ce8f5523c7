#include "batch/batch_inputs.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace kin::cli {
namespace {

namespace fs = std::filesystem;

bool same_file(const std::string& a, const struct stat& sb) {
  struct stat sa;
  return stat(a.c_str(), &sa) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void add_folder(const std::string& folder, std::vector<std::string>& out) {
  std::string prefix = folder;
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (prefix != "/") prefix += '/';
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code type_error;
    if (!e.is_regular_file(type_error)) continue;
    out.push_back(prefix + name);
  }
  // A folder that cannot be listed is an input that cannot be read: it keeps its name,
  // and its row says why.
  if (ec) out.push_back(folder);
}

int whole_number(const std::string& text) {
  int value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || err != std::errc() || end != text.data() + text.size())
    throw std::invalid_argument("'" + text + "' is not a whole number");
  return value;
}

}  // namespace

std::vector<std::string> expand_inputs(const std::vector<std::string>& arguments, const std::string& exclude) {
  std::vector<std::string> files;
  for (const std::string& a : arguments) {
    std::error_code ec;
    if (fs::is_directory(a, ec))
      add_folder(a, files);
    else
      files.push_back(a);
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  // The summary is looked up once; a summary not yet written is none of the inputs.
  struct stat summary;
  if (!exclude.empty() && stat(exclude.c_str(), &summary) == 0)
    std::erase_if(files, [&](const std::string& f) { return same_file(f, summary); });
  return files;
}

Shard parse_shard(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) throw std::invalid_argument("--shard takes K/N, for example 2/4");
  Shard s{whole_number(text.substr(0, slash)), whole_number(text.substr(slash + 1))};
  if (s.n < 1) throw std::invalid_argument("--shard " + text + ": N must be at least 1");
  if (s.k < 1 || s.k > s.n)
    throw std::invalid_argument("--shard " + text + ": K must be from 1 to " + std::to_string(s.n));
  return s;
}

std::vector<std::string> shard_files(const std::vector<std::string>& files, Shard shard) {
  std::vector<std::string> out;
  for (size_t i = static_cast<size_t>(shard.k - 1); i < files.size(); i += static_cast<size_t>(shard.n))
    out.push_back(files[i]);
  return out;
}

}  // namespace kin::cli
