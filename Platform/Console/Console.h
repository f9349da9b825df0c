// Console output for the engine log: text goes to a settable print hook first (the shell
// installs one) and, when there is none or it asks for it, to the console file, then flushes.
// Hook and file are set during start-up on the main thread; writing is allowed from any thread.
#pragma once

#include <cstdarg>
#include <cstdio>

/// Receives (printer type, format, arguments). Result bit 0 set: also write to the console file.
using ConsolePrintHook = int (*)(int printerType, const char* format, va_list args);

void SetConsolePrintHook(ConsolePrintHook hook);
ConsolePrintHook GetConsolePrintHook();
/// The file console text goes to; standard output unless set. Null restores standard output.
void SetConsoleFile(FILE* file);
/// Writes formatted text through the hook and/or the console file.
void ConsoleWriteV(int printerType, const char* format, va_list args);
void ConsoleWrite(int printerType, const char* format, ...) __attribute__((format(printf, 2, 3)));
