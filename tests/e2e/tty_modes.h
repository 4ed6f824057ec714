#pragma once
// The modes of a terminal (its termios), comparable and printable, so that a
// test can assert that a program gave the terminal back as it found it.

#include <termios.h>

#include <array>
#include <ostream>

namespace e2e {

struct TtyModes {
  tcflag_t inputFlags = 0;
  tcflag_t outputFlags = 0;
  tcflag_t controlFlags = 0;
  tcflag_t localFlags = 0;
  cc_t lineDiscipline = 0;
  std::array<cc_t, NCCS> controlCharacters{};
  speed_t inputSpeed = 0;
  speed_t outputSpeed = 0;

  bool operator==(const TtyModes&) const = default;
};

TtyModes toTtyModes(const termios& modes);
// tcgetattr on a terminal descriptor; throws std::system_error when it fails.
TtyModes readTtyModes(int fd);

// Names the flags that are set, e.g. "lflag ISIG ICANON ECHO ...", then the
// control characters (VMIN and VTIME named) and the speeds: enough to see
// what differs when two are not equal.
std::ostream& operator<<(std::ostream& out, const TtyModes& modes);

}  // namespace e2e
