/*
 * Copies bytes between C++ strings and the core's counted strings, so zero bytes survive;
 * upper-casing goes there and back.
 */
#include "short_text.h"

#include <algorithm>
#include <cstring>

#include "script/short_string.h"

namespace check {

ShortString ToShortString(std::string_view text) {
  ShortString result;
  // Also keeps the length within the uint8_t that stores it.
  std::size_t length = std::min<std::size_t>(text.size(), ShortStringCapacity);
  std::memcpy(result.Text, text.data(), length);
  result.Length = static_cast<uint8_t>(length);
  return result;
}

std::string FromShortString(const ShortString& text) {
  return std::string(reinterpret_cast<const char*>(text.Text), text.Length);
}

std::string UpperCased(std::string_view text) {
  ShortString upper = ToShortString(text);
  UpperCaseText(&upper);
  return FromShortString(upper);
}

}  // namespace check
