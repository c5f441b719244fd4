/*
 * Gathers warnings by kind and turns each kind into one line. Add counts a warning and keeps its
 * place while few are known; Summary sorts the kinds and words them. A log made with a callback,
 * or by None, leaves the map empty, so its Summary is empty too.
 */
#include "import_warnings.h"

#include <algorithm>

namespace melody {

void WarningLog::Add(const std::string& kind, Time when,
                     const std::function<WarningText()>& text) {
  if (none_) return;
  if (each_) {
    each_(text().one);
    return;
  }
  auto found = kinds_.find(kind);
  if (found == kinds_.end()) {
    Kind added;
    // Taken before the insertion, so the kinds number 0, 1, 2 as they first appear.
    added.order = kinds_.size();
    added.first = when;
    WarningText said = text();
    added.only = said.one;
    added.many = said.many;
    found = kinds_.emplace(kind, std::move(added)).first;
  }
  Kind& entry = found->second;
  // Compares the old count, so only the first three warnings can name a place; one with an empty
  // place still uses up its turn. The first reuses the text made above.
  if (entry.count++ < PlacesNamed) {
    std::string where = entry.count == 1 ? entry.only.where : text().one.where;
    if (!where.empty()) entry.places.push_back(where);
  }
}

std::vector<Warning> WarningLog::Summary() const {
  std::vector<const Kind*> kinds;
  for (const auto& entry : kinds_) kinds.push_back(&entry.second);
  std::sort(kinds.begin(), kinds.end(), [](const Kind* a, const Kind* b) {
    // The map runs by name and std::sort is not stable, so equal times need the order of arrival.
    return a->first != b->first ? a->first < b->first : a->order < b->order;
  });
  std::vector<Warning> summary;
  for (const Kind* kind : kinds) {
    if (kind->count == 1) {
      summary.push_back(kind->only);
      continue;
    }
    std::string text = Counted(kind->count) + " " + kind->many;
    // Places hold commas ("track 2, 1.250 s"): semicolons part them.
    if (!kind->places.empty()) {
      text += " (at ";
      for (std::size_t i = 0; i < kind->places.size(); ++i) {
        text += (i == 0 ? "" : "; ") + kind->places[i];
      }
      if (kind->count > PlacesNamed) {
        text += "; " + Counted(kind->count - PlacesNamed) +
                " more, named with --verbose";
      }
      text += ")";
    }
    summary.push_back({kind->only.where, text});
  }
  return summary;
}

std::string Counted(unsigned long count) {
  std::string digits = std::to_string(count);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits is left: 1234567 gets them before the 2 and
    // the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace melody
