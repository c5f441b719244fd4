// Notes for the import's tests, timed in microseconds, and a reader of
// its own that hands them on in time order.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "melody.h"

namespace melody {

constexpr int64_t TestUnitsPerSecond = 1000000;

// A note from `start` to `end` seconds.
inline SourceNote Note(double start, double end, int key) {
  SourceNote note;
  note.start = std::llround(start * TestUnitsPerSecond);
  note.end = std::llround(end * TestUnitsPerSecond);
  note.key = key;
  return note;
}

// Hands `notes` to `sink` as a reader does: starts and ends in time order,
// ends first at the same moment, struck in the order given.
inline void Feed(std::vector<SourceNote> notes, NoteSink* sink) {
  struct Edge {
    Time time;
    bool starts;
    SourceNote note;
  };
  std::vector<Edge> edges;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    notes[i].id = i;
    edges.push_back({notes[i].start, true, notes[i]});
    edges.push_back({notes[i].end, false, notes[i]});
  }
  std::stable_sort(edges.begin(), edges.end(),
                   [](const Edge& a, const Edge& b) {
                     if (a.time != b.time) return a.time < b.time;
                     return !a.starts && b.starts;
                   });
  Problem problem;
  sink->Clock(TestUnitsPerSecond);
  for (const Edge& edge : edges) {
    if (edge.starts) {
      sink->Starts(edge.note, &problem);
    } else {
      sink->Ends(edge.note, &problem);
    }
  }
  sink->Finish(NoteSink::NoEnd, &problem);
}

// What a reader hands on: the notes as they end, the clock and the end.
class CollectedNotes : public NoteSink {
 public:
  void Clock(int64_t units) override { unitsPerSecond = units; }
  bool Starts(const SourceNote& note, Problem*) override {
    if (note.start < lastTime) inOrder = false;
    lastTime = note.start;
    return true;
  }
  bool Ends(const SourceNote& note, Problem*) override {
    if (note.end < lastTime) inOrder = false;
    lastTime = note.end;
    notes.push_back(note);
    return true;
  }
  bool Finish(Time at, Problem*) override {
    end = at;
    return true;
  }
  // Seconds at `time`.
  double Seconds(Time time) const {
    return static_cast<double>(time) / static_cast<double>(unitsPerSecond);
  }

  int64_t unitsPerSecond = 0;
  std::vector<SourceNote> notes;
  Time end = 0;
  Time lastTime = 0;
  bool inOrder = true;
};

}  // namespace melody
