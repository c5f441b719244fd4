/*
 * Answers a lone --help or --version, and main then returns without starting the player. The
 * argument is compared first, and the file system is asked only when it matches.
 */
#include "platform/posix/program_info.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace posix {

namespace {

const char* const Usage =
    "Usage: tonescript [SCRIPT]\n"
    "       tonescript --help | --version\n"
    "Plays a tone script as one continuous square-wave tone, over and over,\n"
    "until the stop file STPSND.ELE appears in the current directory or ESC\n"
    "is pressed.  Without SCRIPT it plays page.ra in the current directory.\n"
    "\n"
    "A script is lines that end in CR LF:\n"
    "  TONE f n   sound f Hz, then wait n x 10 ms\n"
    "  WAIT n     hold the pitch for n x 10 ms\n"
    "\n"
    "Exit status: 0 after the stop file or ESC, 255 after Ctrl-C, else the\n"
    "DOS error number of the message \"Runtime error N at 0001:000K.\"\n"
    "(2: the script is not found).\n"
    "\n"
    "Check a script with tonescript-check, render it to WAV with\n"
    "tonescript-render.  See tonescript(1).\n";

// Only ENOENT counts as missing; after another error, such as EACCES, the argument is left to the
// player. lstat does not follow links, so a dangling symlink still counts as a file.
bool NoFileNamed(const char* name) {
  struct stat info;
  return lstat(name, &info) != 0 && errno == ENOENT;
}

}  // namespace

bool AnswerProgramInfo(int argc, const char* const* argv) {
  if (argc != 2) return false;
  const char* argument = argv[1];
  bool help = std::strcmp(argument, "--help") == 0;
  bool version = std::strcmp(argument, "--version") == 0;
  if (!(help || version) || !NoFileNamed(argument)) return false;
  // Adjacent literals join before ?: chooses, so the last "\n" belongs to the version text alone.
  std::fputs(help ? Usage : "tonescript " TONESCRIPT_VERSION "\n", stdout);
  return std::fflush(stdout) == 0;
}

}  // namespace posix
