/*
 * Builds the text byte by byte, so a tab comes out as \x09 and a letter as itself.
 */
#include "quoted_text.h"

#include <fmt/format.h>

namespace check {

std::string Visible(std::string_view bytes) {
  std::string result;
  for (char c : bytes) {
    // Without the cast, a signed char of 0xFF would be formatted as a negative number.
    auto byte = static_cast<unsigned char>(c);
    result += byte >= 0x20 && byte < 0x7F ? std::string(1, c)
                                          : fmt::format("\\x{:02X}", byte);
  }
  return result;
}

}  // namespace check
