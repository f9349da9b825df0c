/*
 * Turns a printf-style message into one line, then passes it to the sink if one is set, otherwise
 * to standard error or syslog depending on the entry point.
 */
#include "Platform/Foundation/NSLog.h"

#include <syslog.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace
{
std::atomic<NSLogSink> g_NSLogSink{nullptr};
std::mutex g_NSLogMutex;

std::string FormatNSLogLine(const char* format, va_list args)
{
    // Measuring uses up an argument list, so it works on a copy and leaves args for the writing
    // pass. "%d" with 42 measures 2, and the second pass may write 3 bytes, the terminator
    // included. A failed measurement gives an empty line.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    // The log ends every message with one line end, so a message that brings its own is not doubled.
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}
} // namespace

void SetNSLogSink(NSLogSink sink)
{
    g_NSLogSink.store(sink, std::memory_order_release);
}

void NSLogv(const char* format, va_list args)
{
    const std::string line = FormatNSLogLine(format, args);
    if (NSLogSink sink = g_NSLogSink.load(std::memory_order_acquire))
    {
        sink(line.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(g_NSLogMutex);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void NSLogRecordv(const char* format, va_list args)
{
    const std::string line = FormatNSLogLine(format, args);
    if (NSLogSink sink = g_NSLogSink.load(std::memory_order_acquire))
    {
        sink(line.c_str());
        return;
    }
    // Passed as an argument, so a percent sign in the message is not read as a format again.
    syslog(LOG_USER | LOG_INFO, "%s", line.c_str());
}

void NSLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NSLogv(format, args);
    va_end(args);
}
