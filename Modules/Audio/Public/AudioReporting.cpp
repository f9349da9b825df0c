/*
 * Turns a failed kit call into one logged error line that names the source path, line, call text
 * and kit error.
 */
#include "Modules/Audio/Public/AudioReporting.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

core::string AudioReportSourcePath(const char* file)
{
    if (file == nullptr)
        return core::string();
    const char* start = std::strstr(file, "Modules/");
    if (start == nullptr)
        start = file;
    const char* slash = std::strrchr(start, '/');
    // The dot is looked for after the last slash, so a dot in a folder name cuts nothing:
    // "Modules/Audio/Public/AudioSource.cpp" gives "Modules/Audio/Public/AudioSource".
    const char* dot = std::strrchr(slash != nullptr ? slash : start, '.');
    const size_t length = dot != nullptr ? static_cast<size_t>(dot - start) : std::strlen(start);
    return core::string(start, length);
}

bool ReportAudioKitFailure(AudioKitResult result, const char* file, int line, const char* callText)
{
    const core::string message = Format("%s(%d) : Error executing %s (%s)", AudioReportSourcePath(file).c_str(), line,
        callText != nullptr ? callText : "", AudioKitResultString(result));
    ReportLogMessage(message.c_str(), 0, file, line, kLogModeError, 0, 0, nullptr);
    return false;
}
