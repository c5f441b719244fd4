#include "top_voice.h"

#include <algorithm>
#include <set>
#include <utility>

namespace melody {

namespace {

struct Edge {
  double time;
  bool starts;
  std::size_t note;
};

// Ends before starts at the same moment, so that a note struck as another
// ends follows it without overlap.
std::vector<Edge> EdgesOf(const std::vector<SourceNote>& notes) {
  std::vector<Edge> edges;
  edges.reserve(notes.size() * 2);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    edges.push_back({notes[i].start, true, i});
    edges.push_back({notes[i].end, false, i});
  }
  std::stable_sort(edges.begin(), edges.end(),
                   [](const Edge& a, const Edge& b) {
                     if (a.time != b.time) return a.time < b.time;
                     return !a.starts && b.starts;
                   });
  return edges;
}

// Adds the stretch from `start` to `end`, joining it to the last one when
// the same note (or rest) goes on.
void Extend(std::vector<Segment>* voice, double start, double end, bool rest,
            int key, std::size_t note) {
  if (end <= start) return;
  if (!voice->empty()) {
    Segment& last = voice->back();
    if (last.rest == rest && (rest || last.note == note)) {
      last.end = end;
      return;
    }
  }
  voice->push_back({start, end, rest, key, note});
}

}  // namespace

std::vector<Segment> TopVoice(const std::vector<SourceNote>& notes) {
  std::vector<Segment> voice;
  // Sounding notes ordered by key, then by the order struck.
  std::set<std::pair<int, std::size_t>> sounding;
  double from = 0.0;
  for (const Edge& edge : EdgesOf(notes)) {
    if (edge.time > from) {
      if (sounding.empty()) {
        Extend(&voice, from, edge.time, true, 0, 0);
      } else {
        auto top = *sounding.rbegin();
        Extend(&voice, from, edge.time, false, top.first, top.second);
      }
      from = edge.time;
    }
    std::pair<int, std::size_t> entry{notes[edge.note].key, edge.note};
    if (edge.starts) {
      sounding.insert(entry);
    } else {
      sounding.erase(entry);
    }
  }
  return voice;
}

}  // namespace melody
