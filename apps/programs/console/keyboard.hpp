#pragma once
// Unit 5, the keyboard: line reads with the formats (I2) and (A1) and free-form values.
// Every read flushes the screen first. End of input or an answer that cannot be read
// ends the run with a one-line report naming the prompt.

#include <string>

#include "kinetics/records/units.hpp"

namespace kin {

class Keyboard {
 public:
  Keyboard(LineSource& source, OutUnit& screen) : source_(source), screen_(screen) {}

  int read_i2();          // (I2): the integer in the first two columns; blank reads 0
  char read_a1();         // (A1): the first character; an empty line reads a blank
  double read_real();     // free form, first value; empty lines are skipped
  int read_integer();     // free form, first value; empty lines are skipped

  LineSource& source() { return source_; }
  OutUnit& screen() { return screen_; }

  // The report for end of input at the current prompt, `expected` naming the value.
  [[noreturn]] void fail_end_of_input(const char* expected) const;

 private:
  std::string line(const char* expected);
  [[noreturn]] void fail_unreadable(const std::string& typed, const char* expected) const;
  std::string prompt() const;

  LineSource& source_;
  OutUnit& screen_;
};

}  // namespace kin
