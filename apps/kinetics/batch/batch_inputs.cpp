#include "batch/batch_inputs.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "batch/input_order.hpp"

namespace kin::cli {
namespace {

namespace fs = std::filesystem;

// A file's identity: its device and inode. None for a name that cannot be reached.
std::optional<std::pair<dev_t, ino_t>> identity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::pair{st.st_dev, st.st_ino};
}

using Identity = FileIdentity;

// A file to read and its identity, where known.
struct Input {
  std::string path;
  std::optional<Identity> id;
};

// The folder's regular files, without a look at each: the listing gives names, types and
// inodes, the folder its device (a link is followed to what it names). Hidden files are
// left out.
void add_folder(const std::string& folder, std::vector<Input>& out) {
  std::string prefix = folder;
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (prefix != "/") prefix += '/';
  struct stat here;
  DIR* dir = ::stat(folder.c_str(), &here) == 0 ? ::opendir(folder.c_str()) : nullptr;
  // A folder that cannot be listed is an input that cannot be read: it keeps its name,
  // and its row says why.
  if (!dir) {
    out.push_back({folder, std::nullopt});
    return;
  }
  // Where the listing's inodes are not those a look gives (some layered file systems),
  // every file is looked at; the first regular file tells.
  bool checked = false, listed_inodes = false;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.' || e->d_name[0] == 0) continue;
    std::string path = prefix + e->d_name;
    const bool regular = e->d_type == DT_REG;
    if (regular && listed_inodes) {
      out.push_back({std::move(path), Identity{here.st_dev, e->d_ino}});
      continue;
    }
    if (regular || e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (regular && !checked) {
        checked = true;
        listed_inodes = st.st_dev == here.st_dev && st.st_ino == e->d_ino;
      }
      out.push_back({std::move(path), Identity{st.st_dev, st.st_ino}});
    }
  }
  ::closedir(dir);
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
  std::vector<Input> files;
  for (const std::string& a : arguments) {
    std::error_code ec;
    if (fs::is_directory(a, ec))
      add_folder(a, files);
    else
      files.push_back({a, identity(a)});
  }
  {
    std::vector<std::string_view> paths(files.size());
    for (size_t i = 0; i < files.size(); ++i) paths[i] = files[i].path;
    const std::vector<size_t> order = byte_order(paths);
    std::vector<Input> sorted;
    sorted.reserve(files.size());
    for (size_t i : order) sorted.push_back(std::move(files[i]));
    files = std::move(sorted);
  }
  files.erase(std::unique(files.begin(), files.end(), [](const Input& x, const Input& y) { return x.path == y.path; }),
              files.end());
  // One file under several names (curves ./curves "$PWD/curves", a link) is one file:
  // the first name in the order keeps it.
  const std::optional<Identity> excluded = exclude.empty() ? std::nullopt : identity(exclude);
  std::vector<std::optional<Identity>> ids(files.size());
  for (size_t i = 0; i < files.size(); ++i) ids[i] = files[i].id;
  const std::vector<size_t> kept_as = earlier_same(ids);  // a later name: the first one's place
  std::vector<std::string> out;
  out.reserve(files.size());
  std::vector<size_t> place(files.size());  // where a kept name went
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].id && excluded && *files[i].id == *excluded) continue;
    if (kept_as[i] != NO_EARLIER) {
      if (duplicates) duplicates->push_back({files[i].path, out[place[kept_as[i]]]});
      continue;
    }
    place[i] = out.size();
    out.push_back(std::move(files[i].path));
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
