// The order of a batch's inputs and the names that are one file, held against the plain
// way: sorting the strings, and comparing every identity with every one before it.

#include "batch/input_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace kin::cli {
namespace {

std::vector<size_t> sorted_as_strings(const std::vector<std::string>& paths) {
  std::vector<size_t> order(paths.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return paths[a] < paths[b]; });
  return order;
}

void expect_byte_order(const std::vector<std::string>& paths) {
  const std::vector<std::string_view> views(paths.begin(), paths.end());
  EXPECT_EQ(byte_order(views), sorted_as_strings(paths));
}

// Names that tie in their first eight bytes after the shared start, a name that is the
// start of another, separators around a folder's name, bytes above 0x7f (UTF-8 names).
TEST(InputOrder, PathsInTheOrderTheirBytesGive) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"only.csv"},
      {"runs/c0000000002.csv", "runs/c0000000001.csv", "runs/c0000000001.csv", "runs/c000000000.csv"},
      {"a/x.csv", "a.csv", "a-b/y.csv", "a/sub/z.csv", "a", "a/", "ab"},
      {"d/\xc3\xa9t\xc3\xa9.csv", "d/zeta.csv", "d/Zeta.csv", "d/\x7f.csv", "d/e.csv"},
      {"/tmp/k/curves/c0001.csv", "/tmp/k/curves/c0001.csv.bak", "/tmp/k/curves/c0001", "/tmp/k/curve"},
  };
  for (const auto& paths : cases) expect_byte_order(paths);

  std::mt19937 random(20261226);
  const std::string alphabet = "ab./-_0\x80\xff";
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> paths(1 + random() % 60);
    const std::string start = round % 2 ? "/shared/start/of/every/path/" : "";
    for (std::string& p : paths) {
      p = start;
      for (size_t n = random() % 14; n > 0; --n) p += alphabet[random() % alphabet.size()];
    }
    expect_byte_order(paths);
  }
}

TEST(InputOrder, EachNameLeadsBackToTheFirstNameOfItsFile) {
  std::mt19937 random(7);
  for (int round = 0; round < 100; ++round) {
    std::vector<std::optional<FileIdentity>> ids(random() % 300);
    for (auto& id : ids)
      if (random() % 5) id = FileIdentity{static_cast<dev_t>(random() % 3), static_cast<ino_t>(random() % 90)};
    const std::vector<size_t> earlier = earlier_same(ids);
    ASSERT_EQ(earlier.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
      size_t first = NO_EARLIER;
      for (size_t j = 0; j < i && ids[i]; ++j)
        if (ids[j] == ids[i]) {
          first = j;
          break;
        }
      EXPECT_EQ(earlier[i], first) << "name " << i;
    }
  }
}

}  // namespace
}  // namespace kin::cli
