#include "picture_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "output_file.h"
#include "pass_picture.h"
#include "script_check.h"
#include "shown_name.h"
#include "text_output.h"
#include "warnings.h"

namespace check {

namespace {

void Complain(std::ostream& warnings, const std::string& name,
              const std::string& reason) {
  warnings.flush();
  std::cerr << "tonescript-check: " << tools::ShownName(name) << ": " << reason
            << '\n';
}

// Never over the script itself: with one operand the script is the
// default page.ra, which may well be the name given for the picture.
bool WritePicture(const std::string& output, const std::string& svg,
                  const std::string& script, std::ostream& warnings) {
  std::string message;
  if (tools::WriteWholeOutput(output, svg, {script}, &message, "script") ==
      tools::WriteResult::Written) {
    return true;
  }
  warnings.flush();
  std::cerr << "tonescript-check: " << message << '\n';
  return false;
}

// "-", /dev/stdout, or the terminal the report goes to.
bool GoesToStandardOutput(const std::string& output) {
  if (output == tools::StandardOutputName) return true;
  struct stat out, standard;
  // An inode of 0 names no file: Windows' C library gives none.
  return stat(output.c_str(), &out) == 0 &&
         fstat(STDOUT_FILENO, &standard) == 0 && out.st_ino != 0 &&
         out.st_dev == standard.st_dev && out.st_ino == standard.st_ino;
}

}  // namespace

int WritePassPicture(const std::string& script, const std::string& output,
                     bool colour, std::ostream& warnings) {
  // When the picture goes where the report does, the warnings go nowhere,
  // so as not to mix text into the document.
  std::ostream null(nullptr);
  TextReport report(GoesToStandardOutput(output) ? null : warnings, script,
                    TextOptions{true, colour});
  PassPicture picture;
  CheckResult result = CheckScript(script, [&](const LineReport& line) {
    report.Line(line);
    picture.Add(line);
  });
  if (result.error != 0) {
    Complain(warnings, script, std::strerror(result.error));
    return 2;
  }
  if (!WritePicture(output, picture.Svg(result.summary, script), script,
                    warnings)) {
    return 2;
  }
  return CountedWarnings(result.summary) > 0 ? 1 : 0;
}

}  // namespace check
