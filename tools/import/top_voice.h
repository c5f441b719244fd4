// One voice from many: at each moment the highest note sounding.
#pragma once

#include <vector>

#include "melody.h"

namespace melody {

// A stretch of the voice: a note (or the part of one that is the highest
// while it sounds) or a rest between notes.
struct Segment {
  double start = 0.0;
  double end = 0.0;
  bool rest = false;
  int key = 0;
  // The note of `notes` that sounds here; a note heard in two stretches (a
  // higher one sounding in between) gives two segments with the same note.
  std::size_t note = 0;
};

// The voice of `notes`, from the start of the file (a rest before the first
// note) to the end of the last note, every moment covered once.  Of keys
// sounding together the highest, of equal keys the one struck last.
std::vector<Segment> TopVoice(const std::vector<SourceNote>& notes);

}  // namespace melody
