#pragma once
// The screen and the keyboard, for the routines that write traces, ask or pause.

namespace kin {

class OutUnit;
class Keyboard;

struct Console {
  OutUnit& screen;
  Keyboard& keyboard;
};

}  // namespace kin
