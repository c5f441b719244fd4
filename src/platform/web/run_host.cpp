/*
 * Keeps one unowned pointer; Host() is valid only after HostRuns().
 */
#include "platform/web/run_host.h"

namespace web {

namespace {
RunHost* host = nullptr;
}

void HostRuns(RunHost* runHost) { host = runHost; }

RunHost& Host() { return *host; }

}  // namespace web
