/*
 * Reads one line for each answer and converts it to the type the caller asks for. Every read goes
 * through line(), which flushes the screen, so the prompt is visible before the program waits.
 * Input that ends or cannot be converted ends the run, with the screen's last line quoted as the
 * prompt.
 */
#include "console/keyboard.hpp"

#include "kinetics/records/failure.hpp"
#include "kinetics/records/input.hpp"

namespace kin {

std::string Keyboard::prompt() const {
  std::string p = screen_.last_line();
  // Only the outer blanks are cut: "  X: " has a = 2 and b = 3, so two characters are kept.
  size_t a = p.find_first_not_of(' ');
  size_t b = p.find_last_not_of(' ');
  if (a == std::string::npos) return "THE KEYBOARD";
  return quoted_text(p.substr(a, b - a + 1), 60);
}

void Keyboard::fail_end_of_input(const char* expected) const {
  fail_run(" *** END OF INPUT WHERE " + std::string(expected) + " WAS EXPECTED, AT: " + prompt());
}

void Keyboard::fail_unreadable(const std::string& typed, const char* expected) const {
  fail_run(" *** UNREADABLE ANSWER \"" + quoted_text(typed) + "\" WHERE " + expected +
           " WAS EXPECTED, AT: " + prompt());
}

std::string Keyboard::line(const char* expected) {
  screen_.flush();
  std::string text;
  if (!source_.next_line(text)) fail_end_of_input(expected);
  screen_.answered();
  return text;
}

int Keyboard::read_i2() {
  static const char* expected = "A SELECTION NUMBER";
  std::string text = line(expected);
  // Only the first two columns count, so "991" selects 99.
  auto v = read_integer_field(field_of(text, 0, 2));
  if (!v) fail_unreadable(text, expected);
  return *v;
}

char Keyboard::read_a1() {
  std::string text = line("ONE CHARACTER");
  return text.empty() ? ' ' : text[0];
}

double Keyboard::read_real() {
  static const char* expected = "A REAL NUMBER";
  std::string text;
  // Blank lines ask again without a new prompt; the loop still stops at the end of input, because
  // line() then ends the run.
  do text = line(expected);
  while (is_blank_line(text));
  auto v = read_free_real(text);
  if (!v) fail_unreadable(text, expected);
  return *v;
}

int Keyboard::read_integer() {
  static const char* expected = "AN INTEGER";
  std::string text;
  do text = line(expected);
  while (is_blank_line(text));
  auto v = read_free_integer(text);
  if (!v) fail_unreadable(text, expected);
  return *v;
}

}  // namespace kin
