#pragma once

#include <QString>

namespace host {

// For the start-up benchmark: when the environment names a widget class in
// XIANYUE_STARTUP_PROBE, the process reports, once a visible widget of that class has been
// painted, the milliseconds since the process started and its peak resident memory, as one line
// on standard output ("startup-probe ms=... peak_kib=..."), and exits at once. Does nothing
// otherwise.
void installStartupProbeFromEnvironment();

// The process's peak resident memory so far in KiB, or -1 where the platform does not tell.
long long peakResidentKib();

// Milliseconds since the process started, or -1 where the platform does not tell.
double millisecondsSinceProcessStart();

}  // namespace host
