// The import's warnings, told once for each kind: a melody of a million
// short notes makes one line, with the count and the first places, not a
// million.  With every warning asked for (--verbose) each is handed on as
// it comes, and nothing is kept.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "melody.h"

namespace melody {

// What a warning says: alone, and of several of its kind after their
// count ("3 notes last less than ...").
struct WarningText {
  Warning one;
  std::string many;
};

class WarningLog {
 public:
  // `each`, when given, takes every warning as it comes and nothing is
  // summarised.
  explicit WarningLog(std::function<void(const Warning&)> each = nullptr)
      : each_(std::move(each)) {}

  // A log that drops every warning.
  static WarningLog None() {
    WarningLog none;
    none.none_ = true;
    return none;
  }

  // One warning of `kind` (warnings of a kind are summed up together), at
  // `when` for the order.  `text` makes what it says, asked only when
  // that is told or named: a million warnings of a kind cost a count.
  void Add(const std::string& kind, Time when,
           const std::function<WarningText()>& text);

  // One warning for each kind, in the order of the first of each: the
  // first's own text, or the count, `many` and the first places.
  std::vector<Warning> Summary() const;

  // The places a summary names.
  static constexpr std::size_t PlacesNamed = 3;

 private:
  struct Kind {
    std::size_t order = 0;
    Time first = 0;
    unsigned long count = 0;
    Warning only;
    std::string many;
    std::vector<std::string> places;
  };
  std::function<void(const Warning&)> each_;
  bool none_ = false;
  std::map<std::string, Kind> kinds_;
};

// "1,234,567".
std::string Counted(unsigned long count);

}  // namespace melody
