// How failed audio kit calls are reported. Kit failures are logged, never thrown, and the work
// goes on. An initialisation step logs its own message followed by the kit's text and fails the
// initialisation (AudioManager::ReportAudioKitResult). Every other tested call logs
// "<source>(<line>) : Error executing <call text> (<kit text>)", the source being the file's path
// from "Modules/" on without its extension. Any thread.
#pragma once

#include "Platform/AudioKit/AudioKitResult.h"
#include "Runtime/Core/String.h"

/// The file's path from its "Modules/" part on, without the extension ("Modules/Audio/Public/AudioManager").
core::string AudioReportSourcePath(const char* file);

/// Logs the error line for a failed call; answers false.
bool ReportAudioKitFailure(AudioKitResult result, const char* file, int line, const char* callText);

/// True for AUDIOKIT_OK; otherwise logs the error line for the call and answers false. (The
/// success test is inline: most calls are made every frame and succeed.)
inline bool ReportAudioKitCall(AudioKitResult result, const char* file, int line, const char* callText)
{
    return result == AUDIOKIT_OK || ReportAudioKitFailure(result, file, line, callText);
}

/// Makes the call and reports a failure with the call's own text.
#define AUDIOKIT_CHECKED(call) ReportAudioKitCall((call), __FILE__, __LINE__, #call)
