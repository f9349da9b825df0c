// The shell's one-time set-up before the application starts: the crash reporter, the
// system-version flags that choose behaviour of newer systems once per process, the methods
// older systems lack, and the system-console log writer (unless a debugger is attached).
// Main thread, once, from main.
#pragma once

#include <cstdarg>

/// The system-version flags: the first five always hold; each other one holds when the
/// device's system is that version or newer (numeric comparison: "10.3.1" is at least "10.3").
struct ShellSystemVersionFlags
{
    bool ios43orNewer = false;
    bool ios50orNewer = false;
    bool ios60orNewer = false;
    bool ios70orNewer = false;
    bool ios71orNewer = false;
    bool ios80orNewer = false;
    bool ios81orNewer = false;
    bool ios82orNewer = false;
    bool ios83orNewer = false;
    bool ios90orNewer = false;
    bool ios91orNewer = false;
    bool ios100orNewer = false;
    bool ios101orNewer = false;
    bool ios102orNewer = false;
    bool ios103orNewer = false;
    bool ios110orNewer = false;
    bool ios111orNewer = false;
    bool ios112orNewer = false;
};
extern ShellSystemVersionFlags g_SystemVersionFlags;

void InitApplicationShell();

/// Set-up of the crash reporter, run first by InitApplicationShell; the crash-report subsystem
/// installs it (none until then).
void SetCrashReporterSetupHook(void (*hook)());

/// Where InitApplicationShell reads whether a debugger is attached (tests point it elsewhere).
void SetProcessStatusPath(const char* path);

/// Console-log handler: the system log records the message and, by the answer 1, standard output
/// prints it (once: the record is not repeated on standard error).
int LogToSystemConsole(int logType, const char* format, va_list args);
