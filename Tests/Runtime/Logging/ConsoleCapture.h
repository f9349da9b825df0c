// Test helper: captures console text and print-hook text while in scope, restoring the log's
// settings afterwards.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Console/Console.h"
#include "Runtime/Logging/LogAssert.h"

// One capture at a time: the hook is a static function with no context argument and finds its
// instance through s_Active, so a nested capture would take over that pointer and leave it null on
// exit.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        s_Active = this;
        for (int i = 0; i < LogType_NumLevels; ++i)
            m_Saved[i] = GetStackTraceLogType(LogType(i));
        m_SavedHook = GetConsolePrintHook();
        SetConsolePrintHook(&Hook);
    }
    ~ConsoleCapture()
    {
        // The previous hook goes back before s_Active is cleared, so prints in between no longer
        // arrive here.
        SetConsolePrintHook(m_SavedHook);
        for (int i = 0; i < LogType_NumLevels; ++i)
            SetStackTraceLogType(LogType(i), m_Saved[i]);
        s_Active = nullptr;
    }

    std::string console;
    std::vector<int> printerTypes;
    int hookResult = 0;

    static std::string Format(const char* format, va_list args)
    {
        // Text beyond 8191 characters is cut off, as vsnprintf keeps the last byte for the
        // terminator.
        char buffer[8192];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        return buffer;
    }

private:
    static int Hook(int printerType, const char* format, va_list args)
    {
        if (s_Active == nullptr)
            return 1;
        s_Active->console += Format(format, args);
        s_Active->printerTypes.push_back(printerType);
        return s_Active->hookResult;
    }

    static inline ConsoleCapture* s_Active = nullptr;
    int m_Saved[LogType_NumLevels];
    ConsolePrintHook m_SavedHook;
};
