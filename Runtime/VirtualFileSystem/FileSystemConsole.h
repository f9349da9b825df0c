// The console output of the file system and its handlers: the few messages they print go to the
// engine console (log type 5). Any thread.
#pragma once

void FileSystemPrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
