#include "Runtime/Serialize/SerializeLog.h"

void SerializeReport(const char* message, int mode, const char* file, int line)
{
    ReportLogMessage(message, 0, file, line, mode, 0, 0, nullptr);
}
