/*
 * Keeps the hook and the file in two atomics, so that any thread can write: ConsoleWriteV loads
 * each at most once per call and works with that one value, and ConsoleWrite only packs its
 * arguments and forwards them.
 */
#include "Platform/Console/Console.h"

#include <atomic>

namespace
{
std::atomic<ConsolePrintHook> g_Hook{nullptr};
std::atomic<FILE*> g_File{nullptr};
}

void SetConsolePrintHook(ConsolePrintHook hook)
{
    g_Hook.store(hook, std::memory_order_release);
}

ConsolePrintHook GetConsolePrintHook()
{
    return g_Hook.load(std::memory_order_acquire);
}

void SetConsoleFile(FILE* file)
{
    g_File.store(file, std::memory_order_release);
}

void ConsoleWriteV(int printerType, const char* format, va_list args)
{
    ConsolePrintHook hook = g_Hook.load(std::memory_order_acquire);
    if (hook != nullptr)
    {
        // The hook gets its own copy because reading a va_list uses it up, and vfprintf below may
        // still need args.
        va_list copy;
        va_copy(copy, args);
        const int result = hook(printerType, format, copy);
        va_end(copy);
        if ((result & 1) == 0)
            return;
    }
    FILE* file = g_File.load(std::memory_order_acquire);
    if (file == nullptr)
        file = stdout;
    std::vfprintf(file, format, args);
    std::fflush(file);
}

void ConsoleWrite(int printerType, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleWriteV(printerType, format, args);
    va_end(args);
}
