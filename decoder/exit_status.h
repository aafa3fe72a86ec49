#pragma once

namespace corvane {

// How a command-line program ends (corvane-decode and the tools). Scripts rely on these numbers:
// they never change.
enum ExitStatus : int {
    ExitSuccess = 0,      // everything asked was done
    ExitSomeFailed = 1,   // some of the input failed (a log, a recording, frames left unshared)
    ExitUsageOrSetup = 2, // a wrong command line or setup (the calibration, the archive): nothing done
};

} // namespace corvane
