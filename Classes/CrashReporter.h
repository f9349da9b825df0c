// The shell's crash-reporter set-up, run first at start: the engine's crash callback, crash
// capture for this run, the previous run's report saved into the crash-report folder, and the
// handler that logs uncaught exceptions before passing them on. TriggerCrash stops the process
// with a trap after a fatal managed exception. Main thread, once; the exception handler runs on
// the thread that let the exception escape.
#pragma once

#include <cstdint>

void SetUpCrashReporter();
/// Logs the exception escaping to std::terminate once and passes it to the previous handler.
[[noreturn]] void UncaughtExceptionHandler();
[[noreturn]] void TriggerCrash();

/// Whole seconds since 1970 used to name saved reports (tests put in their own; null restores it).
using CrashReporterClock = uint64_t (*)();
void SetCrashReporterClock(CrashReporterClock clock);
