#include "tests/e2e/tty_modes.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace e2e {
namespace {

struct FlagName {
  tcflag_t flag;
  const char* name;
};

constexpr FlagName InputFlagNames[] = {
    {IGNBRK, "IGNBRK"},   {BRKINT, "BRKINT"}, {IGNPAR, "IGNPAR"}, {PARMRK, "PARMRK"},
    {INPCK, "INPCK"},     {ISTRIP, "ISTRIP"}, {INLCR, "INLCR"},   {IGNCR, "IGNCR"},
    {ICRNL, "ICRNL"},     {IXON, "IXON"},     {IXANY, "IXANY"},   {IXOFF, "IXOFF"},
    {IMAXBEL, "IMAXBEL"}, {IUTF8, "IUTF8"},
};
constexpr FlagName OutputFlagNames[] = {
    {OPOST, "OPOST"}, {ONLCR, "ONLCR"}, {OCRNL, "OCRNL"}, {ONOCR, "ONOCR"}, {ONLRET, "ONLRET"},
};
constexpr FlagName LocalFlagNames[] = {
    {ISIG, "ISIG"},       {ICANON, "ICANON"},   {ECHO, "ECHO"},     {ECHOE, "ECHOE"},
    {ECHOK, "ECHOK"},     {ECHONL, "ECHONL"},   {NOFLSH, "NOFLSH"}, {TOSTOP, "TOSTOP"},
    {ECHOCTL, "ECHOCTL"}, {ECHOPRT, "ECHOPRT"}, {ECHOKE, "ECHOKE"}, {IEXTEN, "IEXTEN"},
};

template <std::size_t N>
void printFlags(std::ostream& out, const char* label, tcflag_t flags, const FlagName (&names)[N]) {
  out << label;
  tcflag_t named = 0;
  for (const FlagName& entry : names) {
    named |= entry.flag;
    if ((flags & entry.flag) != 0) {
      out << ' ' << entry.name;
    }
  }
  if ((flags & ~named) != 0) {
    char hex[24];
    std::snprintf(hex, sizeof hex, " +0x%x", static_cast<unsigned>(flags & ~named));
    out << hex;
  }
}

}  // namespace

TtyModes toTtyModes(const termios& modes) {
  TtyModes result;
  result.inputFlags = modes.c_iflag;
  result.outputFlags = modes.c_oflag;
  result.controlFlags = modes.c_cflag;
  result.localFlags = modes.c_lflag;
  result.lineDiscipline = modes.c_line;
  for (std::size_t i = 0; i < NCCS; ++i) {
    result.controlCharacters[i] = modes.c_cc[i];
  }
  result.inputSpeed = cfgetispeed(&modes);
  result.outputSpeed = cfgetospeed(&modes);
  return result;
}

TtyModes readTtyModes(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) {
    throw std::system_error(errno, std::generic_category(), "tcgetattr");
  }
  return toTtyModes(modes);
}

std::ostream& operator<<(std::ostream& out, const TtyModes& modes) {
  printFlags(out, "iflag", modes.inputFlags, InputFlagNames);
  printFlags(out, "; oflag", modes.outputFlags, OutputFlagNames);
  char control[64];
  std::snprintf(control, sizeof control, "; cflag 0x%x; line %u",
                static_cast<unsigned>(modes.controlFlags),
                static_cast<unsigned>(modes.lineDiscipline));
  out << control;
  printFlags(out, "; lflag", modes.localFlags, LocalFlagNames);
  out << "; cc";
  for (std::size_t i = 0; i < NCCS; ++i) {
    out << ' ' << static_cast<unsigned>(modes.controlCharacters[i]);
  }
  out << " (VMIN " << static_cast<unsigned>(modes.controlCharacters[VMIN]) << ", VTIME "
      << static_cast<unsigned>(modes.controlCharacters[VTIME]) << ")"
      << "; speed " << modes.inputSpeed << "/" << modes.outputSpeed;
  return out;
}

}  // namespace e2e
