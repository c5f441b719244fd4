// The stop-file probe on the in-memory files.
#include "platform/fake/fake_state.h"
#include "platform/probe.h"

ErrorNumber PlatformOpenProbe(const char* name, FileHandle* handle) {
  fake::World& w = fake::TheWorld();
  // Every probe is the top of a pass; a bounded run ends with a stop file.
  if (w.MaxPasses != 0 &&
      static_cast<uint64_t>(w.CallCounts[fake::Operation::Probe]) >=
          w.MaxPasses) {
    w.Files[name] = fake::FakeFile{"", false};
  }
  return fake::OpenNamed(fake::Operation::Probe, name, handle);
}
