// The system log of the framework stand-in: one line per message on standard error, as the
// platform's log writes it. A test may redirect the lines to a sink. Any thread.
#pragma once

#include <cstdarg>

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NSLogv(const char* format, va_list args);

/// Receives each finished line (without the line end) instead of standard error; null restores it.
using NSLogSink = void (*)(const char* line);
void SetNSLogSink(NSLogSink sink);
