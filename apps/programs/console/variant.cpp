#include "console/variant.hpp"

#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace kin {
namespace {

// Every valued label is padded to this width, so that the colons stand one under another.
constexpr size_t LABEL_WIDTH = 41;

// A character constant of a record format: the text between apostrophes, its own doubled.
std::string quoted(std::string_view text) {
  std::string q = "'";
  for (char c : text) {
    if (c == '\'') q += '\'';
    q += c;
  }
  return q + "'";
}

// The record of one text line after the leading blank.
std::string text_record(std::string_view text) { return "1X," + quoted(text); }

const char* value_field(Role role) {
  switch (role) {
    case Role::NOBS: case Role::NP: case Role::NVAR: return "I10";
    case Role::S0: case Role::C2: case Role::GUESS: return "G12.4";
    case Role::TUNIT: case Role::WEIGHT: case Role::DEBUG: return "A1";
    default: return nullptr;
  }
}

// " 5)  THE MICHAELIS CONSTANT (MG/L)            :  " and its value field.
std::string numbered_record(int number, Role role, std::string_view label) {
  char head[16];
  std::snprintf(head, sizeof head, "%2d)  ", number);
  std::string text = head + std::string(label);
  const char* field = value_field(role);
  if (!field) return text_record(text);
  if (label.size() > LABEL_WIDTH) throw std::logic_error("settings label too long: " + std::string(label));
  text.append(LABEL_WIDTH - label.size(), ' ');
  return text_record(text + ":  ") + "," + field;
}

// The heading's text with its words underlined: the dashes run from its first to its last
// non-blank character.
std::string rule_of(std::string_view heading) {
  std::string rule(heading);
  const size_t first = rule.find_first_not_of(' '), last = rule.find_last_not_of(' ');
  if (first != std::string::npos) rule.replace(first, last - first + 1, last - first + 1, '-');
  return rule;
}

// The records above a line: the blank line that sets it apart, its heading and rule.
std::string above(bool gap_above, const Heading& heading) {
  std::string f = gap_above ? ",2/," : ",/,";
  if (heading.text) {
    f += text_record(heading.text) + ",/,";
    if (heading.ruled) f += text_record(rule_of(heading.text)) + ",/,";
  }
  return f;
}

const char* const SETTINGS_HEAD = "(/,1X,20X,'INPUT SETTINGS',/,1X,20X,14('-'),2/";

// The settings block of the screen or the report: its lines, each with what goes above it
// (nothing above the first), and the records that end the block.
template <typename Row, typename Number>
std::string settings_block(std::span<const Row> rows, Number number_of, const char* end) {
  std::string f = SETTINGS_HEAD;
  for (size_t k = 0; k < rows.size(); ++k) {
    const Row& row = rows[k];
    f += k == 0 ? "," : above(row.gap_above, row.heading);
    f += numbered_record(number_of(row, k), row.role, row.label);
  }
  return f + end;
}

}  // namespace

bool shows_value(Role role) { return value_field(role) != nullptr; }

std::string title_format(const Variant& v) { return "(2/," + text_record(v.title) + ",/,1X,4X,60('-'))"; }

std::string settings_screen_format(const Variant& v) {
  return settings_block(v.menu, [](const MenuRow& row, size_t) { return row.number; }, ",/)");
}

std::string prompt_format(const MenuRow& row) {
  // NP only says how many parameters there are; every other prompt waits on its line.
  return "(" + text_record(row.prompt) + (row.role == Role::NP ? ")" : ",$)");
}

std::string report_title_format(const Variant& v) {
  return "(1X,'           S I M P L E X   O P T I M I Z A T I O N',2/," + text_record(v.report_title) +
         ",/,1X,4X,60('-'))";
}

std::string report_settings_format(const Variant& v) {
  return settings_block(v.report_settings, [](const ReportRow&, size_t k) { return static_cast<int>(k) + 1; },
                        ",3/)");
}

std::string optimized_format(const Variant& v) {
  std::string f = "(/,1X,'  OPTIMIZED PARAMETER ESTIMATES:',2/,1X";
  for (int J = 0; J < v.file.NP; ++J)
    f += "," + quoted(std::string(J == 0 ? " " : "   ") + v.file.parameters[J] + "= ") + ",G12.4";
  return f + ")";
}

const MenuRow* selection(const Variant& v, int number) {
  for (const MenuRow& row : v.menu)
    if (row.number == number) return &row;
  return nullptr;
}

}  // namespace kin
