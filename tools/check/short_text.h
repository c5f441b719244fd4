// The core's short strings as the checker's texts, and back.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace check {

// The first 255 bytes of `text`.
ShortString ToShortString(std::string_view text);

std::string FromShortString(const ShortString& text);

// The letters a to z upper-cased, by the core's own UpperCaseText: the
// first 255 bytes of `text`.
std::string UpperCased(std::string_view text);

}  // namespace check
