#include "picture_file.h"

#include <cstring>
#include <iostream>

#include "output_file.h"
#include "pass_picture.h"
#include "script_check.h"
#include "text_output.h"
#include "warnings.h"

namespace check {

namespace {

void Complain(const std::string& name, const std::string& reason) {
  std::cout.flush();
  std::cerr << "tonescript-check: " << name << ": " << reason << '\n';
}

// Never over the script itself: with one operand the script is the
// default page.ra, which may well be the name given for the picture.
bool WritePicture(const std::string& output, const std::string& svg,
                  const std::string& script) {
  std::string message;
  if (tools::WriteWholeOutput(output, svg, {script}, &message, "script") ==
      tools::WriteResult::Written) {
    return true;
  }
  std::cout.flush();
  std::cerr << "tonescript-check: " << message << '\n';
  return false;
}

}  // namespace

int WritePassPicture(const std::string& script, const std::string& output,
                     bool colour) {
  // The picture goes to standard output for "-": the warnings then go
  // nowhere, so as not to mix text into the document.
  std::ostream null(nullptr);
  TextReport report(output == "-" ? null : std::cout, script,
                    TextOptions{true, colour});
  PassPicture picture;
  CheckResult result = CheckScript(script, [&](const LineReport& line) {
    report.Line(line);
    picture.Add(line);
  });
  if (result.error != 0) {
    Complain(script, std::strerror(result.error));
    return 2;
  }
  if (!WritePicture(output, picture.Svg(result.summary, script), script)) {
    return 2;
  }
  return CountedWarnings(result.summary) > 0 ? 1 : 0;
}

}  // namespace check
