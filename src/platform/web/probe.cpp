// The stop file is never there: a page stops by its Stop button and ESC.
#include "platform/probe.h"

namespace {
constexpr ErrorNumber FileNotFound = 2;
}

ErrorNumber PlatformOpenProbe(const char*, FileHandle*) { return FileNotFound; }
