/*
 * Makes arbitrary bytes fit to print: one function rewrites them byte by byte, and the others add
 * quotes or decide whether a name needs them.
 */
#include "shown_name.h"

#include <algorithm>
#include <cstdio>

namespace tools {

namespace {

bool Printable(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7F;
}

}  // namespace

std::string Escaped(std::string_view bytes) {
  std::string result;
  for (char c : bytes) {
    if (c == '"' || c == '\\') {
      result += '\\';
      result += c;
    } else if (c == '\t') {
      result += "\\t";
    } else if (c == '\n') {
      result += "\\n";
    } else if (!Printable(c)) {
      char hex[5];
      // Without the cast a signed char 0xE9 would widen to FFFFFFE9 and be cut to \xFF.
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      result += hex;
    } else {
      result += c;
    }
  }
  return result;
}

std::string Quoted(std::string_view bytes) {
  return "\"" + Escaped(bytes) + "\"";
}

std::string ShownName(std::string_view name) {
  // An empty name passes too, and comes back empty.
  if (std::all_of(name.begin(), name.end(), Printable)) {
    return std::string(name);
  }
  return Quoted(name);
}

}  // namespace tools
