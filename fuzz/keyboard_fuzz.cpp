// Keyboard reads on arbitrary typed bytes: the first byte picks the read, the rest is the
// typed text. A read returns a value or ends the run with a one-line report; a real read
// never returns a non-finite value.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kinetics/records/failure.hpp"
#include "console/keyboard.hpp"
#include "kinetics/records/units.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int which = data[0] % 4;
  kin::StringLineSource source(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  kin::BufferUnit screen;
  kin::write(screen, "(1X,'ENTER YOUR SELECTION HERE (X): ',$)");
  kin::Keyboard keyboard(source, screen);
  // Several reads in a row, as a dialogue does, until the input runs out.
  for (int n = 0; n < 64; ++n) {
    try {
      switch (which) {
        case 0: {
          int v = keyboard.read_i2();
          if (v < -9 || v > 99) std::abort();  // two columns hold at most two characters
          break;
        }
        case 1: keyboard.read_a1(); break;
        case 2:
          if (!std::isfinite(keyboard.read_real())) std::abort();
          break;
        default: keyboard.read_integer(); break;
      }
    } catch (const kin::RunEnd& end) {
      const std::string& r = end.report();
      if (end.status() != kin::EXIT_ERROR || r.empty() || r.find('\n') != std::string::npos ||
          r.find('\r') != std::string::npos || r.size() > 400)
        std::abort();
      for (unsigned char c : r)
        if (c < 32 || c >= 127) std::abort();  // the report quotes the answer safely
      return 0;
    }
  }
  return 0;
}
