// A CSV line into cells: a row of plain numbers read in one pass gives the very cells and
// numbers the general split and the cell rules give, and any other row is left to them.

#include "input/csv_split.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <forward_list>
#include <string>
#include <vector>

#include "input/csv_cells.hpp"
#include "input/csv_table.hpp"
#include "input/input_rules.hpp"

namespace kin::cli {
namespace {

struct Split {
  bool plain = false;
  std::vector<std::string_view> cells;
  std::vector<double> numbers;
};

Split plain_split(std::string_view line, char separator) {
  Split s;
  // What the store held before the line stays as it was, taken or not.
  s.cells.push_back("before");
  s.numbers.push_back(1);
  s.plain = split_plain_row(line, separator, s.cells, s.numbers);
  EXPECT_EQ(s.cells.size(), s.numbers.size()) << line;
  EXPECT_EQ(s.cells.front(), "before");
  EXPECT_EQ(s.numbers.front(), 1);
  s.cells.erase(s.cells.begin());
  s.numbers.erase(s.numbers.begin());
  return s;
}

// Where the one-pass reader takes a line, its cells are the general split's and each
// number is the one the cell rules read from that cell (NaN for an empty cell); where it
// does not, it adds nothing.
void expect_same_as_general(std::string_view line, char separator) {
  const Split s = plain_split(line, separator);
  if (!s.plain) {
    EXPECT_TRUE(s.cells.empty()) << line;
    return;
  }
  std::vector<std::string_view> general;
  std::forward_list<std::string> unquoted;
  split_cells(line, separator, general, unquoted);
  ASSERT_EQ(s.cells, general) << '[' << line << "] separator '" << separator << "'";
  for (size_t i = 0; i < s.cells.size(); ++i) {
    const std::optional<double> rule = cell_number(s.cells[i], {});
    if (s.cells[i].empty()) {
      EXPECT_TRUE(std::isnan(s.numbers[i])) << line;
    } else {
      ASSERT_TRUE(rule.has_value()) << '[' << line << "] cell " << i;
      EXPECT_EQ(s.numbers[i], *rule) << line;
    }
  }
}

TEST(CsvSplit, PlainRowsAreReadInOnePassAndOthersLeftToTheRules) {
  struct Case {
    const char* line;
    char separator;
    bool plain;
  };
  const Case cases[] = {
      {"0.48929314097959375,95.29805517974617", ',', true},
      {"1,2,3", ',', true},
      {"-1.5e-3,+2,.5", ',', true},
      {"1, 2,  3", ',', true},      // spaces before a cell
      {"1,,3", ',', true},          // an empty cell: a missing value
      {"1,", ',', true},            // the empty last cell
      {"1;2.5;1E5", ';', true},
      {"1\t\t2", '\t', true},
      {"1 \t 2   3", ' ', true},    // runs of blanks
      {"1 ,2", ',', false},         // a blank before the separator
      {"1,2 mg/L", ',', false},     // a unit after the number
      {"1,NA", ',', false},
      {"1,#N/A", ',', false},
      {"0:01:30,5", ',', false},    // a clock time
      {"\"1\",2", ',', false},      // quotes
      {"1;0,5", ';', false},        // a decimal comma
      {"1,1e400", ',', false},      // beyond the largest number
      {"1,1e-400", ',', false},     // an underflow
      {"1,inf", ',', false},
      {"1,-nan", ',', false},
      {"1,++2", ',', false},
      {"1,+", ',', false},
      {"1,-", ',', false},
      {"1,0x10", ',', false},
      {"1.5.2,3", ',', false},
      {"1\v2", ' ', false},         // no blank of the split between them
      {"1,\t2", ',', false},        // a tab before the cell is trimmed, not skipped
      {"", ',', false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain_split(c.line, c.separator).plain, c.plain) << '[' << c.line << ']';
    expect_same_as_general(c.line, c.separator);
  }
}

// Lines made of the pieces numbers and separators are made of, and of the ones that
// make a line something else: whatever the one-pass reader takes is what the general
// split and the rules give.
TEST(CsvSplit, GeneratedLinesReadAsTheGeneralSplitReadsThem) {
  const std::vector<std::string> pieces = {"0",  "7",    "12.5", "-", "+", ".",  "e",  "E", "-3", "1e308", "9e-320",
                                           ",",  ";",    "\t",   " ", "",  "\"", "NA", ":", "n", "inf",   "x",
                                           "\v", "1e999", "0.1", "5"};
  unsigned state = 2024;
  auto next = [&state](unsigned n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  int plain = 0;
  for (int k = 0; k < 20000; ++k) {
    std::string line;
    for (unsigned m = 0, count = 1 + next(9); m < count; ++m) line += pieces[next(static_cast<unsigned>(pieces.size()))];
    const std::string trimmed(trim_view(line));
    for (char separator : {',', ';', '\t', ' '}) {
      expect_same_as_general(trimmed, separator);
      plain += plain_split(trimmed, separator).plain;
    }
  }
  EXPECT_GT(plain, 5000);  // the generated lines reach the one-pass reader often
}

// A file read through the table: a number taken on the way is the one the rules give
// its cell, in every row, whichever way the row was split.
TEST(CsvSplit, TheTableKeepsTheNumbersTheRulesGive) {
  const std::string text =
      "\xEF\xBB\xBF# s0 = 100\r\ntime,S,P\r\n0,100,\r\n1.5, 90,\"2\"\r\n3,NA,4 \r\n,,\r\n4.5,71,5\r\n";
  const CsvTable table = parse_csv(text, "t.csv");
  ASSERT_EQ(table.header, (std::vector<std::string>{"time", "S", "P"}));
  ASSERT_EQ(table.rows.size(), 4u);
  const std::vector<int> lines = {3, 4, 5, 7};
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const CsvRow& row = table.rows[r];
    EXPECT_EQ(row.line, lines[r]);
    ASSERT_EQ(row.numbers.size(), row.cells.size());
    for (size_t i = 0; i < row.cells.size() + 1; ++i) {
      const std::optional<double> v = row_number(row, i, {});
      const std::optional<double> rule = i < row.cells.size() ? cell_number(row.cells[i], {}) : std::nullopt;
      EXPECT_EQ(v, rule) << "line " << row.line << " cell " << i;
    }
  }
  EXPECT_EQ(row_number(table.rows[1], 2, {}), 2.0);  // quoted: read by the rules
  EXPECT_EQ(table.rows[2].cells[1], "");             // NA: missing
  EXPECT_EQ(row_number(table.rows[3], 1, {}), 71.0);  // read on the way
}

// A table that a thread keeps from file to file holds nothing of the file before: each
// file read into it gives the table a fresh read gives, whatever the one before held
// (a header, settings, a quoted cell, a row too wide, more rows) or whether it failed.
TEST(CsvSplit, AKeptTableHoldsNothingOfTheFileBefore) {
  const std::vector<std::string> texts = {
      "# s0 = 100\n# x0 = ten\ntime,S,P\n0,100,\n1.5,90,\"2\"\n3,80,4,9\n",
      "0 100\n1 90\n",
      "# s0 = 5\n# s0 = 6\n1,2\n",  // refused: set twice, differently
      "t;c\n1;2\n2;3\n3;4\n4;5\n5;6\n6;7\n",
      "0,1\n",
  };
  auto same = [](const CsvTable& a, const CsvTable& b, const std::string& text) {
    EXPECT_EQ(a.header, b.header) << text;
    EXPECT_EQ(a.header_line, b.header_line) << text;
    EXPECT_EQ(a.settings.size(), b.settings.size()) << text;
    for (const auto& [key, s] : b.settings) {
      ASSERT_TRUE(a.settings.count(key)) << text;
      EXPECT_EQ(a.settings.at(key).value, s.value) << text;
    }
    EXPECT_EQ(a.unread.size(), b.unread.size()) << text;
    EXPECT_EQ(a.too_wide.has_value(), b.too_wide.has_value()) << text;
    ASSERT_EQ(a.rows.size(), b.rows.size()) << text;
    for (size_t r = 0; r < a.rows.size(); ++r) {
      EXPECT_EQ(a.rows[r].line, b.rows[r].line) << text;
      ASSERT_EQ(a.rows[r].cells.size(), b.rows[r].cells.size()) << text;
      for (size_t i = 0; i < a.rows[r].cells.size(); ++i) {
        EXPECT_EQ(a.rows[r].cells[i], b.rows[r].cells[i]) << text;
        EXPECT_EQ(row_number(a.rows[r], i, {}), row_number(b.rows[r], i, {})) << text;
      }
    }
  };
  CsvTable kept;
  for (int round = 0; round < 2; ++round)
    for (size_t k = 0; k < texts.size(); ++k) {
      const std::string& text = texts[(k + static_cast<size_t>(round) * 3) % texts.size()];
      bool fresh_fails = false, kept_fails = false;
      CsvTable fresh;
      try {
        fresh = parse_csv_view(text, "t.csv");
      } catch (const InputError&) {
        fresh_fails = true;
      }
      try {
        parse_csv_into(kept, text, "t.csv");
      } catch (const InputError&) {
        kept_fails = true;
      }
      ASSERT_EQ(kept_fails, fresh_fails) << text;
      if (!fresh_fails) same(kept, fresh, text);
    }
}

}  // namespace
}  // namespace kin::cli
