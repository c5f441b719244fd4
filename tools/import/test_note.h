// A note for the import's tests, from `start` to `end` seconds.
#pragma once

#include "melody.h"

namespace melody {

inline SourceNote Note(double start, double end, int key) {
  SourceNote note;
  note.start = start;
  note.end = end;
  note.key = key;
  return note;
}

}  // namespace melody
