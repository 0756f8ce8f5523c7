#include "batch/batch_inputs.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace kin::cli {
namespace {

namespace fs = std::filesystem;

// A file's identity: its device and inode. None for a name that cannot be reached.
std::optional<std::pair<dev_t, ino_t>> identity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::pair{st.st_dev, st.st_ino};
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

std::vector<std::string> expand_inputs(const std::vector<std::string>& arguments, const std::string& exclude,
                                       std::vector<SameFile>* duplicates) {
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
  // One file under several names (curves ./curves "$PWD/curves", a link) is one file:
  // the first name in the order keeps it.
  const std::optional<std::pair<dev_t, ino_t>> excluded = exclude.empty() ? std::nullopt : identity(exclude);
  std::map<std::pair<dev_t, ino_t>, std::string> seen;
  std::vector<std::string> out;
  for (std::string& f : files) {
    const std::optional<std::pair<dev_t, ino_t>> id = identity(f);
    if (id && excluded && *id == *excluded) continue;
    if (id) {
      auto [at, fresh] = seen.try_emplace(*id, f);
      if (!fresh) {
        if (duplicates) duplicates->push_back({f, at->second});
        continue;
      }
    }
    out.push_back(std::move(f));
  }
  return out;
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
