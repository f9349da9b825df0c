// The system log of the framework stand-in: one line per message on standard error, as the
// platform's log writes it. A message that the process prints on standard output as well (the
// engine's console relays its lines here) is recorded in the host's system log instead (syslog),
// so a terminal shows each line once. A test may redirect both kinds of line to a sink. Any thread.
#pragma once

#include <cstdarg>

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NSLogv(const char* format, va_list args);
/// A message the caller also prints on standard output: the system log keeps it without repeating
/// it on standard error.
void NSLogRecordv(const char* format, va_list args);

/// Receives each finished line (without the line end) instead of standard error; null restores it.
using NSLogSink = void (*)(const char* line);
void SetNSLogSink(NSLogSink sink);
