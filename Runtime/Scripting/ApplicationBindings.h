// The bridge's log callback, which hands engine log entries to the managed
// Application.CallLogCallback. Any thread that logs; the callback itself checks the thread.
#pragma once

struct LogEntry;
enum LogType : int;

namespace ApplicationBindings
{
// Registered on the engine's log-callback list by Application.SetLogCallbackDefined(true).
void ScriptLogCallback(const LogEntry& entry, LogType type, bool mainThread);
bool IsScriptLogCallbackRegistered();
} // namespace ApplicationBindings
