/*
 * Turns arbitrary bytes into printable ASCII one byte at a time, so a UTF-8 character of two bytes
 * becomes two hex escapes. Visible leaves a backslash single, so its result, unlike that of
 * Escaped, cannot always be turned back into the original bytes.
 */
#include "quoted_text.h"

#include <fmt/format.h>

#include <algorithm>

namespace check {

namespace {

bool Printable(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7F;
}

std::string HexEscape(char c) {
  return fmt::format("\\x{:02X}", static_cast<unsigned char>(c));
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
      result += HexEscape(c);
    } else {
      result += c;
    }
  }
  return result;
}

std::string Visible(std::string_view bytes) {
  std::string result;
  for (char c : bytes)
    result += Printable(c) ? std::string(1, c) : HexEscape(c);
  return result;
}

std::string Quoted(std::string_view bytes) {
  return "\"" + Escaped(bytes) + "\"";
}

std::string ShownName(std::string_view name) {
  // An empty name passes this test and comes back empty, without quotes.
  if (std::all_of(name.begin(), name.end(), Printable)) {
    return std::string(name);
  }
  return Quoted(name);
}

}  // namespace check
