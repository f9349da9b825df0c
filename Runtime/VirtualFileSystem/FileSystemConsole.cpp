#include "Runtime/VirtualFileSystem/FileSystemConsole.h"

#include <cstdarg>

#include "Runtime/Logging/LogAssert.h"

void FileSystemPrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintfConsoleV(format, args);
    va_end(args);
}
