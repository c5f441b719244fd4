#include "import_warnings.h"

#include <algorithm>

namespace melody {

void WarningLog::Add(const std::string& kind, Time when,
                     const std::string& where, const std::string& text,
                     const std::string& many) {
  if (each_) {
    each_({where, text});
    return;
  }
  auto found = kinds_.find(kind);
  if (found == kinds_.end()) {
    Kind added;
    added.order = kinds_.size();
    added.first = when;
    added.only = {where, text};
    added.many = many;
    found = kinds_.emplace(kind, std::move(added)).first;
  }
  Kind& entry = found->second;
  if (entry.count++ < PlacesNamed && !where.empty()) {
    entry.places.push_back(where);
  }
}

std::vector<Warning> WarningLog::Summary() const {
  std::vector<const Kind*> kinds;
  for (const auto& entry : kinds_) kinds.push_back(&entry.second);
  std::sort(kinds.begin(), kinds.end(), [](const Kind* a, const Kind* b) {
    return a->first != b->first ? a->first < b->first : a->order < b->order;
  });
  std::vector<Warning> summary;
  for (const Kind* kind : kinds) {
    if (kind->count == 1) {
      summary.push_back(kind->only);
      continue;
    }
    std::string text = Counted(kind->count) + " " + kind->many;
    if (!kind->places.empty()) {
      text += " (at ";
      for (std::size_t i = 0; i < kind->places.size(); ++i) {
        bool last = i + 1 == kind->places.size() && kind->count <= PlacesNamed;
        text += (i == 0 ? "" : last ? " and " : ", ") + kind->places[i];
      }
      if (kind->count > PlacesNamed) {
        text += " and " + Counted(kind->count - PlacesNamed) +
                " more; --verbose names each";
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
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace melody
