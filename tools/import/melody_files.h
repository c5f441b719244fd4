// The import's files: the melody read whole, the script written so that
// an existing file is replaced only by a complete one.
#pragma once

#include <string>

namespace melody {

// The most of a melody file read: a MIDI file of a million notes is some
// 8 MiB.
constexpr std::size_t LargestMelodyBytes = 64u << 20;

// Reads `path` ("-": standard input) into `bytes`; false with `error` set
// (the system's reason, or a file too large).
bool ReadMelodyFile(const std::string& path, std::string* bytes,
                    std::string* error);

// True when `output` names the file `input` is (also through a link, or
// "-" for both): writing it would destroy the melody.
bool SameFile(const std::string& input, const std::string& output);

// Writes `text` to `path` ("-": standard output); a file is written under
// a temporary name beside it and renamed into place when complete, so a
// failure leaves what was there.  False with `error` set.
bool WriteScriptFile(const std::string& path, const std::string& text,
                     std::string* error);

}  // namespace melody
