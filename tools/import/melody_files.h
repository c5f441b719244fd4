// The melody file, read whole before anything is written.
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

}  // namespace melody
