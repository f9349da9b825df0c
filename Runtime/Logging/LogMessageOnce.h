// Log-once reporting: a message is reported once per distinct (instance id, mode, text) until
// the set is cleared. Meant for the main thread.
#pragma once

#include "Runtime/Core/String.h"

/// Reports through ReportLogMessage unless the same key was reported before. Without the
/// "LogMessages" set (before runtime initialisation, after cleanup) every call reports.
void ReportLogMessageOnce(const core::string& message, int mode, int instanceID);
/// Forgets every key, so each message may be reported once more.
void ClearLogMessageOnceSet();
