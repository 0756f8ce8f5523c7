// Format control: literals, nX, slashes, $, groups and repeated literals, the end of the
// item list and reversion. Records end in CR LF.

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "kinetics/records/format.hpp"
#include "kinetics/records/units.hpp"
#include "support/program_run.hpp"

namespace kin {
namespace {

using test::crlf;

struct Written {
  std::string text;
  bool open;  // the last record was left open by $
};

Written edit(const char* format, std::vector<Item> items = {}) {
  Written w;
  w.open = edit_records(w.text, Format(format), items);
  return w;
}

std::string rep(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

TEST(Format, RecordsOfTheTextsOfTheSystem) {
  struct Case {
    const char* format;
    std::vector<Item> items;
    std::string expected;
  } cases[] = {
      // The list ends at the third G field: the label and two fields.
      {"(1X,'   PARAMETER ESTIMATES: ',5G12.4)", {1.0, 0.5},
       crlf(std::string(" ") + "   PARAMETER ESTIMATES: " + "   1.000    " + "  0.5000    " + "\n")},
      // Leading slashes give empty lines before the text.
      {"(2/,1X,'   *****EXECUTION TERMINATED; MAXCNT EXCEEDED***')", {},
       crlf("\n\n    *****EXECUTION TERMINATED; MAXCNT EXCEEDED***\n")},
      // A heading of three X/Y pairs and a rule of six 11-dash segments.
      {"(1X,3(6X,'X',11X,'Y',6X),/,1X,6(2X,11('-')))", {},
       crlf(" " + rep("      X           Y      ", 3) + "\n " + rep("  -----------", 6) + "\n")},
      // A record may begin with '+', which is shown.
      {"('+','ENTER X(',I2,')(REAL NUMBER WITH DECIMAL): ',$)", {3},
       "+ENTER X( 3)(REAL NUMBER WITH DECIMAL): "},
      // A trailing 2/ leaves two empty lines after the text; / in between starts a line.
      {"(1X,'A',2/)", {}, crlf(" A\n\n\n")},
      {"(1X,'A',/,1X,'B',2/,1X,'C')", {}, crlf(" A\n B\n\n C\n")},
      // Blanks of nX at the end of a record are written.
      {"(1X,'X',5X)", {}, crlf(" X     \n")},
      // Literals and blanks before the next data descriptor are still written.
      {"(1X,'A',I2,'B',I2,'C')", {5}, crlf(" A 5B\n")},
      {"(1X,G12.4)", {}, crlf(" \n")},
      // A doubled apostrophe stands for one; repeated literals.
      {"(1X,'IT''S',3('-'),2('ab'))", {}, crlf(" IT'S---abab\n")},
      {"(A5,A1,A)", {std::string_view("SECs "), std::string_view("HN"), std::string_view("rest")},
       crlf("SECs Hrest\n")},
  };
  for (const auto& c : cases) {
    Written w = edit(c.format, c.items);
    EXPECT_EQ(w.text, c.expected) << c.format;
  }
}

TEST(Format, DollarLeavesThePromptLineOpen) {
  Written w = edit("(1X,' ENTER Y FOR DEBUG LEVEL: ',$)");
  EXPECT_EQ(w.text, "  ENTER Y FOR DEBUG LEVEL: ");  // 1X, then the literal with its blank
  EXPECT_TRUE(w.open);
  // The list running out before $ ends the record as usual.
  w = edit("(1X,'N=',I3,$)", {});
  EXPECT_EQ(w.text, crlf(" N=\n"));
  EXPECT_FALSE(w.open);
}

TEST(Format, Reversion) {
  // Without a group the format starts again from its beginning on a new record;
  // an odd count leaves one value on the last record.
  EXPECT_EQ(edit("(1X,2G12.4)", {1.0, 2.0, 3.0}).text,
            crlf("    1.000       2.000    \n    3.000    \n"));
  // Four values on a three-field format: label and three values, then an empty line
  // (the leading slash again), then the label with the fourth value.
  EXPECT_EQ(edit("(/,1X,'     REFLECTION VERTEX ',3F10.5)", {1.0, 2.0, 3.0, 4.0}).text,
            crlf("\n      REFLECTION VERTEX    1.00000   2.00000   3.00000\n\n"
                 "      REFLECTION VERTEX    4.00000\n"));
  // With a group, processing resumes at the last outer group with its repeat count and
  // goes on to the end of the format.
  EXPECT_EQ(edit("(1X,'T',2(I2,1X),'E')", {1, 2, 3, 4, 5, 6}).text, crlf(" T 1  2 E\n 3  4 E\n 5  6 E\n"));
  EXPECT_EQ(edit("(1X,'T',2(I2,1X),'E',1(I1),'Z')", {1, 2, 3, 4, 5, 6}).text,
            crlf(" T 1  2 E3Z\n4Z\n5Z\n6Z\n"));
  // Four values a line, and the blanks after the fifth value before the list runs out.
  const std::string g = "    1.00000    " + std::string(6, ' ');
  EXPECT_EQ(edit("(4(G15.6,6X))", {1.0, 1.0, 1.0, 1.0, 1.0}).text, crlf(rep(g, 4) + "\n" + g + "\n"));
}

TEST(Format, ProgrammingErrorsAreRefused) {
  for (const char* bad : {"(1X", "1X,'A')", "(Q5)", "(1X,'open)", "(F6)", "(2'AB')", "(1X) extra"})
    EXPECT_THROW(Format{bad}, std::logic_error) << bad;
  std::string s;
  const std::vector<Item> wrong{std::string_view("text")};
  EXPECT_THROW(edit_records(s, Format("(I5)"), wrong), std::logic_error);
}

TEST(Format, ParsedFormatsAreFoundByTheirText) {
  // A format written at run time into a buffer that later holds another format.
  char buffer[32];
  std::string out;
  std::snprintf(buffer, sizeof buffer, "(1X,'A',I2)");
  edit_records(out, format_of(buffer), std::vector<Item>{1});
  std::snprintf(buffer, sizeof buffer, "(1X,'B',I3)");
  edit_records(out, format_of(buffer), std::vector<Item>{2});
  EXPECT_EQ(out, crlf(" A 1\n B  2\n"));
}

TEST(Units, BufferKeepsTheLastLineForTheReports) {
  BufferUnit unit;
  write(unit, "(1X,'FIRST')");
  write(unit, "(/,1X,'ENTER ',$)");
  write(unit, "('MORE: ',$)");
  EXPECT_EQ(unit.text(), crlf(" FIRST\n\n") + " ENTER MORE: ");
  EXPECT_EQ(unit.last_line(), " ENTER MORE: ");
}

}  // namespace
}  // namespace kin
