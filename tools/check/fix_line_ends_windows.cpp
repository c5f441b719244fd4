// --fix-line-ends on Windows: not built yet.  Its safe rewrite keeps a
// script another program changes meanwhile (a file lease and a check of the
// file's status at the rename), which the Windows side of the tools' output
// file does not offer; a rewrite that could lose such a change is refused
// instead, with the way round it.
#include <iostream>

#include "fix_line_ends.h"

namespace check {

int FixLineEnds(const std::vector<std::string>&, std::ostream& report) {
  report.flush();
  std::cerr << "tonescript-check: --fix-line-ends is not built on Windows: "
               "save the script with Windows (CR LF) line ends in your "
               "editor\n";
  return 2;
}

}  // namespace check
