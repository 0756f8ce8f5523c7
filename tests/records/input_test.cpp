// Input: fixed-column fields, free-form values, the lines of keyboards and files, and the
// keyboard reads with their one-line reports.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "kinetics/records/failure.hpp"
#include "kinetics/records/input.hpp"
#include "console/keyboard.hpp"
#include "kinetics/records/units.hpp"
#include "support/program_run.hpp"

namespace kin {
namespace {

using test::crlf;
using test::ScratchDir;

constexpr std::optional<double> UNREADABLE = std::nullopt;

TEST(Input, RealFields) {
  struct Case {
    const char* field;
    int d;
    std::optional<double> expected;
  } cases[] = {
      {"         1.5", 4, 1.5},
      {"          25", 4, 0.0025},    // no point: the last d digits are the fraction
      {"          25", 6, 0.000025},
      {"         25.", 4, 25.0},      // a point overrides d
      {"     1 2 3  ", 2, 1.23},      // blanks are ignored
      {"  1 . 5     ", 4, 1.5},
      {"     - 2 5  ", 2, -0.25},
      {"", 4, 0.0},                   // an all-blank field reads as zero
      {"            ", 4, 0.0},
      {"-.5", 0, -0.5},
      {"+3", 0, 3.0},
      {"  0.1000+100", 4, 1e99},      // the exponent written as a bare sign and digits
      {"  0.1230E-02", 4, 0.00123},
      {"  0.1230-02", 4, 0.00123},
      {" 0.5000E+00", 6, 0.5},
      {"  25E1", 4, 250.0},           // an exponent also reads the field as written
      {"1.5D2", 4, 150.0},
      {"1e-999", 0, 0.0},             // underflow reads as zero
      {"-", 4, UNREADABLE},
      {".", 4, UNREADABLE},
      {"1.2.3", 4, UNREADABLE},
      {"abc", 4, UNREADABLE},
      {"12x", 4, UNREADABLE},
      {"1E", 4, UNREADABLE},
      {"1E+", 4, UNREADABLE},
      {"1,5", 4, UNREADABLE},
      {"1e999", 0, UNREADABLE},
      {"nan", 0, UNREADABLE},
      {"inf", 0, UNREADABLE},
  };
  for (const auto& c : cases) {
    auto v = read_real_field(c.field, c.d);
    if (!c.expected) {
      EXPECT_FALSE(v) << "'" << c.field << "' read as " << *v;
    } else {
      ASSERT_TRUE(v) << "'" << c.field << "' is unreadable";
      EXPECT_DOUBLE_EQ(*v, *c.expected) << "'" << c.field << "' d=" << c.d;
    }
  }
}

TEST(Input, IntegerFieldsAndColumns) {
  struct Case {
    const char* field;
    std::optional<int> expected;
  } cases[] = {
      {"    3", 3}, {"  1 2", 12}, {"", 0}, {"     ", 0}, {"-9999", -9999}, {" +7  ", 7},
      {"3.0", std::nullopt}, {"+", std::nullopt}, {"ab", std::nullopt}, {"1-2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_integer_field(c.field), c.expected) << "'" << c.field << "'";

  // A short line is padded with blanks.
  const std::string line = "     3    7";  // 1X and two I5 fields
  EXPECT_EQ(field_of(line, 1, 5), "    3");
  EXPECT_EQ(field_of(line, 6, 5), "    7");
  EXPECT_EQ(field_of(line, 8, 5), "  7");
  EXPECT_EQ(field_of(line, 11, 5), "");
}

TEST(Input, FreeFormTakesTheFirstValueOfTheLine) {
  struct Case {
    const char* line;
    std::optional<double> expected;
  } reals[] = {
      {"0", 0.0},        {"0.0", 0.0},       {"0E0", 0.0},  {"-.5", -0.5},       {"1,2", 1.0},
      {"  5 6", 5.0},    {"\t7", 7.0},       {"25", 25.0},  {"1.5e-3", 0.0015},  {"2.5,", 2.5},
      {"1e999", UNREADABLE}, {"nan", UNREADABLE}, {"inf", UNREADABLE}, {"-", UNREADABLE},
      {"x1", UNREADABLE},    {",5", UNREADABLE},  {"", UNREADABLE},
  };
  for (const auto& c : reals) EXPECT_EQ(read_free_real(c.line), c.expected) << "'" << c.line << "'";

  struct IntCase {
    const char* line;
    std::optional<int> expected;
  } ints[] = {
      {"42", 42},
      {" -7 8", -7},
      {"3,4", 3},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},           // beyond a 32-bit integer
      {"99999999999999999999", std::nullopt},
      {"5.0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : ints) EXPECT_EQ(read_free_integer(c.line), c.expected) << "'" << c.line << "'";

  EXPECT_TRUE(is_blank_line(""));
  EXPECT_TRUE(is_blank_line(" \t "));
  EXPECT_FALSE(is_blank_line(" 0"));
}

// The same text through a string and through a file descriptor.
std::vector<std::string> lines_of_string(const std::string& text) {
  StringLineSource source(text);
  std::vector<std::string> lines;
  std::string line;
  while (source.next_line(line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> lines_of_file(const std::string& text) {
  ScratchDir dir;
  dir.write("lines", text);
  int fd = ::open(dir.file("lines").c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  FdLineSource source(fd);
  std::vector<std::string> lines;
  std::string line;
  while (source.next_line(line)) lines.push_back(line);
  ::close(fd);
  return lines;
}

TEST(Lines, LfAndCrLfAndTheLineCap) {
  const std::string long_line(5000, 'x');
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\nc", {"a", "b", "c"}},  // a last line without its end still counts
      {"\n\r\n", {"", ""}},
      {"x\r", {"x"}},
      {"", {}},
      {"a\r\r\n", {"a\r"}},            // only the CR of the line end is taken off
      {long_line + "\r\nnext\n", {std::string(LineSource::MAX_LINE, 'x'), "next"}},
      {std::string(LineSource::MAX_LINE, 'y') + "\r\n", {std::string(LineSource::MAX_LINE, 'y')}},
      // A file of more than one buffer-full.
      {std::string(10000, '\n'), std::vector<std::string>(10000, "")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines_of_string(c.text), c.lines) << "string of " << c.text.size() << " bytes";
    EXPECT_EQ(lines_of_file(c.text), c.lines) << "file of " << c.text.size() << " bytes";
  }
}

TEST(Lines, EndlessLineEndsTheInput) {
  int fd = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(fd, 0);
  FdLineSource source(fd);
  std::string line;
  ASSERT_TRUE(source.next_line(line));
  EXPECT_EQ(line, std::string(LineSource::MAX_LINE, '\0'));
  EXPECT_FALSE(source.next_line(line));
  EXPECT_FALSE(source.next_byte());
  ::close(fd);
}

TEST(Units, FdUnitKeepsTheFirstWriteError) {
  int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  {
    FdUnit unit(fd, 16);
    write(unit, "(1X,'A LINE LONGER THAN THE BUFFER')");
    EXPECT_EQ(unit.error(), ENOSPC);
  }
  ::close(fd);
}

// A screen that counts its flushes: every keyboard read shows the prompt first.
class CountingScreen : public BufferUnit {
 public:
  void flush() override { ++flushes; }
  int flushes = 0;
};

struct Dialogue {
  explicit Dialogue(std::string input) : source(std::move(input)), keyboard(source, screen) {}
  StringLineSource source;
  CountingScreen screen;
  Keyboard keyboard;
};

// The report of a read that ends the run.
template <class Read>
std::string failure_of(Dialogue& d, Read read) {
  try {
    read(d.keyboard);
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status(), EXIT_ERROR);
    return end.report();
  }
  ADD_FAILURE() << "the read did not end the run";
  return "";
}

TEST(Keyboard, FormattedReads) {
  Dialogue d("99\n\n 5\n123\n-1\n5\r\nyes\n\nN\r\n");
  EXPECT_EQ(d.keyboard.read_i2(), 99);
  EXPECT_EQ(d.keyboard.read_i2(), 0);   // an empty line is all blank
  EXPECT_EQ(d.keyboard.read_i2(), 5);
  EXPECT_EQ(d.keyboard.read_i2(), 12);  // only the first two columns
  EXPECT_EQ(d.keyboard.read_i2(), -1);
  EXPECT_EQ(d.keyboard.read_i2(), 5);
  EXPECT_EQ(d.keyboard.read_a1(), 'y');
  EXPECT_EQ(d.keyboard.read_a1(), ' ');
  EXPECT_EQ(d.keyboard.read_a1(), 'N');
  EXPECT_EQ(d.screen.flushes, 9);
}

TEST(Keyboard, FreeFormReadsSkipEmptyLines) {
  Dialogue d("\n   \n-.5 7\n\n\n12, 13\n");
  EXPECT_EQ(d.keyboard.read_real(), -0.5);
  EXPECT_EQ(d.keyboard.read_integer(), 12);
}

TEST(Keyboard, ReportsNameTheValueAndThePrompt) {
  {
    Dialogue d("ab\n");
    write(d.screen, "(1X,'ENTER YOUR SELECTION HERE (X): ',$)");
    EXPECT_EQ(failure_of(d, [](Keyboard& k) { k.read_i2(); }),
              " *** UNREADABLE ANSWER \"ab\" WHERE A SELECTION NUMBER WAS EXPECTED, AT: ENTER YOUR SELECTION HERE (X):");
  }
  {
    // The answered selection prompt shares its screen line with the next prompt, which
    // is the one named.
    Dialogue d("4\n\n\n");
    write(d.screen, "(1X,'ENTER YOUR SELECTION HERE (X): ',$)");
    EXPECT_EQ(d.keyboard.read_i2(), 4);
    write(d.screen, "(1X,'INITIAL SUBSTRATE CONCENTRATION (MG/L): ',$)");
    EXPECT_EQ(failure_of(d, [](Keyboard& k) { k.read_real(); }),
              " *** END OF INPUT WHERE A REAL NUMBER WAS EXPECTED, AT: INITIAL SUBSTRATE CONCENTRATION (MG/L):");
  }
  {
    // A long answer with a control character is shortened and made printable.
    Dialogue d("1e999\n");
    write(d.screen, "(1X,'SCALE: ',$)");
    EXPECT_EQ(failure_of(d, [](Keyboard& k) { k.read_real(); }),
              " *** UNREADABLE ANSWER \"1e999\" WHERE A REAL NUMBER WAS EXPECTED, AT: SCALE:");
    Dialogue e("12345678901234567890123\x01\n");
    write(e.screen, "(1X,'THE NUMBER OF OBSERVATIONS (MAX 60): ',$)");
    EXPECT_EQ(failure_of(e, [](Keyboard& k) { k.read_integer(); }),
              " *** UNREADABLE ANSWER \"12345678901234567890...\" WHERE AN INTEGER WAS EXPECTED, AT: THE NUMBER OF "
              "OBSERVATIONS (MAX 60):");
  }
  {
    Dialogue d("");
    EXPECT_EQ(failure_of(d, [](Keyboard& k) { k.read_a1(); }),
              " *** END OF INPUT WHERE ONE CHARACTER WAS EXPECTED, AT: THE KEYBOARD");
  }
}

}  // namespace
}  // namespace kin
