/*
 * Assembles the banner as one record format whose texts are all literals, edits it with an empty
 * item list and puts the result on the screen, then pauses.
 */
#include "console/banner.hpp"

#include "console/pause.hpp"
#include "kinetics/records/units.hpp"

namespace kin {
namespace {

constexpr const char* FRAME = "10X,'*',58X,'*'";
constexpr const char* RULE = "10X,60('*')";

// The text must have 44 characters for the right edge to meet RULE: 1 + 7 + 44 + 7 + 1 = 60. An
// apostrophe in it would end the quoted literal early.
std::string text_line(const char* text) { return std::string("10X,'*',7X,'") + text + "',7X,'*'"; }

}  // namespace

std::string banner_format(const Variant& v) {
  std::string f = "(19/,";
  f += RULE;
  f += ",/,";
  f += FRAME;
  f += ",/,10X,'*',24X,'WELCOME TO',24X,'*',/,";
  f += FRAME;
  f += ",/,10X,'*',13X,10('>'),2X,'";
  // A word of 7 characters fills the frame's inner width: 13 + 10 + 2 + 7 + 2 + 10 + 14 = 58.
  f += v.banner_word;
  f += "',2X,10('<'),14X,'*',/,2(10X,'*',58X,'*',/),";
  f += RULE;
  f += ",/,2(10X,'*',58X,'*',/),";
  for (const char* line : v.banner_lines) f += text_line(line) + ",/,";
  f += FRAME;
  f += ",/,";
  f += text_line("           WRITTEN BY R.K. TOLVAR           ");
  f += ",/,";
  f += text_line("                  98/03/10                  ");
  f += ",/,";
  f += FRAME;
  f += ",/,";
  f += RULE;
  f += ",/)";
  return f;
}

void SIGNON(const Variant& v, Console& con) {
  std::string text;
  edit_records(text, Format(banner_format(v)), {});
  con.screen.put(text);
  pause(con);
}

}  // namespace kin
