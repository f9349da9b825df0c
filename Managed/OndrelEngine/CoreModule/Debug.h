// OndrelEngine.Debug and its log chain: Debug hands messages to a Logger, which filters them by
// LogType and passes them to an ILogHandler; DebugLogHandler turns them into engine log entries
// through its internal calls. Any attached thread (the context object is only looked up on the
// main thread).
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace OndrelEngine
{
// Shared with Application's log handlers.
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

// The object a message is about (the managed wrapper of an engine object), or null.
using LogContextRef = mr::Ref<OndrelEngine::Object>;

class ILogHandler : public virtual mr::Interface
{
public:
    virtual void LogFormat(LogType logType, LogContextRef context, mr::String format, mr::Array<mr::Ref<mr::Object>> args) = 0;
    virtual void LogException(mr::Ref<System::Exception> exception, LogContextRef context) = 0;
};

class Logger : public mr::Object
{
    MR_CLASS(Logger, mr::Object)
public:
    mr::Ref<ILogHandler> logHandler;
    bool logEnabled;
    LogType filterLogType;

    void ctor(mr::Ref<ILogHandler> handler);

    mr::Ref<ILogHandler> get_logHandler() { return logHandler; }
    void set_logHandler(mr::Ref<ILogHandler> value) { logHandler = value; }
    bool get_logEnabled() { return logEnabled; }
    void set_logEnabled(bool value) { logEnabled = value; }
    LogType get_filterLogType() { return filterLogType; }
    void set_filterLogType(LogType value) { filterLogType = value; }

    bool IsLogTypeAllowed(LogType logType)
    {
        if (!logEnabled)
            return false;
        if (logType == LogType::Exception)
            return true;
        return filterLogType != LogType::Exception && static_cast<int32_t>(logType) <= static_cast<int32_t>(filterLogType);
    }
    void Log(LogType logType, mr::Ref<mr::Object> message) { Log(logType, message, nullptr); }
    void Log(LogType logType, mr::Ref<mr::Object> message, LogContextRef context)
    {
        if (IsLogTypeAllowed(logType))
            LogAllowed(logType, message, context);
    }
    void LogFormat(LogType logType, LogContextRef context, mr::String format, mr::Array<mr::Ref<mr::Object>> args);
    // Only the enabled flag applies: exceptions pass every filter.
    void LogException(mr::Ref<System::Exception> exception, LogContextRef context);

    // Formats and hands over a message that passed the filter.
    void LogAllowed(LogType logType, mr::Ref<mr::Object> message, LogContextRef context);
    // The text a message is logged with: a fixed text for null, else its ToString().
    static mr::String GetString(mr::Ref<mr::Object> message);
};

class DebugLogHandler : public mr::Object, public ILogHandler
{
    MR_CLASS(DebugLogHandler, mr::Object)
public:
    void ctor() { Base::ctor(); }
    void LogFormat(LogType logType, LogContextRef context, mr::String format, mr::Array<mr::Ref<mr::Object>> args) override;
    void LogException(mr::Ref<System::Exception> exception, LogContextRef context) override;

    static void Internal_Log(LogType level, mr::String msg, LogContextRef context);
    static void Internal_LogException(mr::Ref<System::Exception> exception, LogContextRef context);
};

class Debug : public mr::Object
{
    MR_CLASS(Debug, mr::Object)
    struct Statics
    {
        mr::Ref<Logger> s_Logger;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor() { Base::ctor(); }

    static mr::Ref<Logger> get_logger() { return mr::Ref<Logger>(CurrentLogger()); }
    // The logger; the class-initialisation check is made only until the static constructor ran.
    static Logger* CurrentLogger();
    static void Log(mr::Ref<mr::Object> message);
    static void Log(mr::Ref<mr::Object> message, LogContextRef context);
    static void LogError(mr::Ref<mr::Object> message);
    static void LogError(mr::Ref<mr::Object> message, LogContextRef context);
    static void LogWarning(mr::Ref<mr::Object> message);
    static void LogWarning(mr::Ref<mr::Object> message, LogContextRef context);
    static void LogErrorFormat(LogContextRef context, mr::String format, mr::Array<mr::Ref<mr::Object>> args);
    static void LogWarningFormat(LogContextRef context, mr::String format, mr::Array<mr::Ref<mr::Object>> args);
    static void LogException(mr::Ref<System::Exception> exception);
    static void LogException(mr::Ref<System::Exception> exception, LogContextRef context);

    // Lines are drawn in the editor only: in the player these do nothing.
    static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest);
    static void DrawLine(Vector3 start, Vector3 end, Color color) { DrawLine(start, end, color, 0.0f, true); }
    static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest)
    {
        DrawLine(start, start + dir, color, duration, depthTest);
    }
    static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration) { DrawRay(start, dir, color, duration, true); }
    static void DrawRay(Vector3 start, Vector3 dir, Color color) { DrawRay(start, dir, color, 0.0f, true); }
    static void INTERNAL_CALL_DrawLine(Vector3& start, Vector3& end, Color& color, float duration, bool depthTest);
};
} // namespace OndrelEngine
