#include "platform/posix/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace posix {

namespace {

int terminal = -1;
bool keyModeSet = false;
termios saved;    // the settings before the key mode
termios keyMode;  // what EnterKeyMode set

bool InForeground() {
  return terminal >= 0 && tcgetpgrp(terminal) == getpgrp();
}

termios KeyModeOf(const termios& settings) {
  termios keys = settings;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  return keys;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The foreground was checked just before; only the shell moves it, and only
// while the player is stopped.
bool SetKeyModeOver(const termios& current) {
  termios keys = KeyModeOf(current);
  if (tcsetattr(terminal, TCSANOW, &keys) != 0) return false;
  saved = current;
  keyMode = keys;
  keyModeSet = true;
  return true;
}

}  // namespace

void OpenTerminal() {
  if (terminal >= 0) return;
  // Non-blocking, so that a read never waits; O_NONBLOCK belongs to this
  // open file only, not to the shell's.
  terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  keyModeSet = false;
}

int ReadableTerminal() { return InForeground() ? terminal : -1; }

size_t ReadTerminal(uint8_t* buffer, size_t capacity) {
  if (capacity == 0 || !InForeground()) return 0;
  ssize_t count = read(terminal, buffer, capacity);
  if (count > 0) return static_cast<size_t>(count);
  // 0 is a hang-up in the key mode, but Ctrl-D in canonical mode (when the
  // key mode could not be set).
  bool hungUp = count == 0 ? keyModeSet : (errno != EAGAIN && errno != EINTR);
  if (hungUp) DropTerminal();
  return 0;
}

void DropTerminal() {
  if (terminal < 0) return;
  close(terminal);
  terminal = -1;
  keyModeSet = false;
}

void EnterKeyMode() {
  if (keyModeSet || !InForeground()) return;
  termios current;
  if (tcgetattr(terminal, &current) == 0) SetKeyModeOver(current);
}

void LeaveKeyMode() {
  // In the background the settings cannot be put back; the key mode stays
  // owed, and RefreshKeyMode takes it up should the player come back.
  if (!keyModeSet || !InForeground()) return;
  tcsetattr(terminal, TCSANOW, &saved);
  keyModeSet = false;
}

void RefreshKeyMode() {
  if (!keyModeSet) {
    EnterKeyMode();
    return;
  }
  termios current;
  if (!InForeground() || tcgetattr(terminal, &current) != 0) return;
  if (!SameSettings(current, keyMode)) SetKeyModeOver(current);
}

}  // namespace posix
