// The log chain's members and descriptions: Debug, Logger, ILogHandler, DebugLogHandler, LogType.
#include "Managed/OndrelEngine/CoreModule/Debug.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
namespace DebugText
{
constexpr const char* kOneArgumentFormat = "{0}";
constexpr const char* kNullMessage = "Null";
} // namespace DebugText

void Logger::ctor(mr::Ref<ILogHandler> handler)
{
    Base::ctor();
    logHandler = handler;
    logEnabled = true;
    filterLogType = LogType::Log;
}

bool Logger::IsLogTypeAllowed(LogType logType)
{
    if (!logEnabled)
        return false;
    if (logType == LogType::Exception)
        return true;
    return filterLogType != LogType::Exception && static_cast<int32_t>(logType) <= static_cast<int32_t>(filterLogType);
}

mr::String Logger::GetString(mr::Ref<mr::Object> message)
{
    return message ? message->ToString() : mr::String::FromUtf8(DebugText::kNullMessage);
}

void Logger::Log(LogType logType, mr::Ref<mr::Object> message)
{
    Log(logType, message, nullptr);
}

void Logger::Log(LogType logType, mr::Ref<mr::Object> message, LogContextRef context)
{
    if (!IsLogTypeAllowed(logType))
        return;
    mr::Array<mr::Ref<mr::Object>> args = mr::Array<mr::Ref<mr::Object>>::New(1);
    args[0] = mr::Ref<mr::Object>(GetString(message));
    logHandler->LogFormat(logType, context, mr::String::FromUtf8(DebugText::kOneArgumentFormat), args);
}

void Logger::LogFormat(LogType logType, LogContextRef context, mr::String format, mr::Array<mr::Ref<mr::Object>> args)
{
    if (IsLogTypeAllowed(logType))
        logHandler->LogFormat(logType, context, format, args);
}

void Logger::LogException(mr::Ref<System::Exception> exception, LogContextRef context)
{
    if (logEnabled)
        logHandler->LogException(exception, context);
}

void DebugLogHandler::LogFormat(LogType logType, LogContextRef context, mr::String format, mr::Array<mr::Ref<mr::Object>> args)
{
    Internal_Log(logType, mr::String::Format(format, args), context);
}

void DebugLogHandler::LogException(mr::Ref<System::Exception> exception, LogContextRef context)
{
    Internal_LogException(exception, context);
}

void DebugLogHandler::Internal_Log(LogType level, mr::String msg, LogContextRef context)
{
    MR_ICALL("OndrelEngine.DebugLogHandler::Internal_Log(OndrelEngine.LogType,System.String,OndrelEngine.Object)",
        void (*)(LogType, mr::String, LogContextRef))(level, msg, context);
}

void DebugLogHandler::Internal_LogException(mr::Ref<System::Exception> exception, LogContextRef context)
{
    MR_ICALL("OndrelEngine.DebugLogHandler::Internal_LogException(System.Exception,OndrelEngine.Object)",
        void (*)(mr::Ref<System::Exception>, LogContextRef))(exception, context);
}

void Debug::cctor()
{
    StaticsStorage().s_Logger = mr::New<Logger>(mr::Ref<ILogHandler>(mr::New<DebugLogHandler>()));
}

void Debug::Log(mr::Ref<mr::Object> message)
{
    S().s_Logger->Log(LogType::Log, message);
}

void Debug::Log(mr::Ref<mr::Object> message, LogContextRef context)
{
    S().s_Logger->Log(LogType::Log, message, context);
}

void Debug::LogError(mr::Ref<mr::Object> message)
{
    S().s_Logger->Log(LogType::Error, message);
}

void Debug::LogError(mr::Ref<mr::Object> message, LogContextRef context)
{
    S().s_Logger->Log(LogType::Error, message, context);
}

void Debug::LogWarning(mr::Ref<mr::Object> message)
{
    S().s_Logger->Log(LogType::Warning, message);
}

void Debug::LogWarning(mr::Ref<mr::Object> message, LogContextRef context)
{
    S().s_Logger->Log(LogType::Warning, message, context);
}

void Debug::LogErrorFormat(LogContextRef context, mr::String format, mr::Array<mr::Ref<mr::Object>> args)
{
    S().s_Logger->LogFormat(LogType::Error, context, format, args);
}

void Debug::LogWarningFormat(LogContextRef context, mr::String format, mr::Array<mr::Ref<mr::Object>> args)
{
    S().s_Logger->LogFormat(LogType::Warning, context, format, args);
}

void Debug::LogException(mr::Ref<System::Exception> exception)
{
    S().s_Logger->LogException(exception, nullptr);
}

void Debug::LogException(mr::Ref<System::Exception> exception, LogContextRef context)
{
    S().s_Logger->LogException(exception, context);
}
} // namespace OndrelEngine

MR_DESCRIBE_ENUM(OndrelEngine::LogType, c)
{
    using OndrelEngine::LogType;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "LogType");
    c.Value("Error", LogType::Error)
        .Value("Assert", LogType::Assert)
        .Value("Warning", LogType::Warning)
        .Value("Log", LogType::Log)
        .Value("Exception", LogType::Exception);
}

MR_DESCRIBE_INTERFACE(OndrelEngine::ILogHandler, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ILogHandler");
    MR_METHOD(c, LogFormat, mr::Public).Virtual();
    MR_METHOD(c, LogException, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::Logger, c)
{
    using OndrelEngine::LogType;
    using OndrelEngine::Logger;
    using ObjectRef = mr::Ref<OndrelEngine::Object>;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Logger");
    MR_FIELD(c, logHandler, mr::Private);
    MR_FIELD(c, logEnabled, mr::Private);
    MR_FIELD(c, filterLogType, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, logHandler);
    MR_PROPERTY(c, logEnabled);
    MR_PROPERTY(c, filterLogType);
    MR_METHOD(c, IsLogTypeAllowed, mr::Public);
    MR_METHOD_SIG(c, Log, mr::Public, void(LogType, mr::Ref<mr::Object>));
    MR_METHOD_SIG(c, Log, mr::Public, void(LogType, mr::Ref<mr::Object>, ObjectRef));
    MR_METHOD(c, LogFormat, mr::Public);
    MR_METHOD(c, LogException, mr::Public);
    MR_STATIC_METHOD(c, GetString, mr::Private);
}

MR_DESCRIBE(OndrelEngine::DebugLogHandler, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "DebugLogHandler");
    c.Implements<OndrelEngine::ILogHandler>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, LogFormat, mr::Public).Virtual();
    MR_METHOD(c, LogException, mr::Public).Virtual();
    MR_STATIC_METHOD(c, Internal_Log, mr::Internal);
    MR_STATIC_METHOD(c, Internal_LogException, mr::Internal);
}

MR_DESCRIBE(OndrelEngine::Debug, c)
{
    using OndrelEngine::Debug;
    using ObjectRef = mr::Ref<OndrelEngine::Object>;
    using ExceptionRef = mr::Ref<System::Exception>;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Debug");
    MR_STATIC_FIELD(c, s_Logger, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, logger);
    MR_STATIC_METHOD_SIG(c, Log, mr::Public, void(mr::Ref<mr::Object>));
    MR_STATIC_METHOD_SIG(c, Log, mr::Public, void(mr::Ref<mr::Object>, ObjectRef));
    MR_STATIC_METHOD_SIG(c, LogError, mr::Public, void(mr::Ref<mr::Object>));
    MR_STATIC_METHOD_SIG(c, LogError, mr::Public, void(mr::Ref<mr::Object>, ObjectRef));
    MR_STATIC_METHOD_SIG(c, LogWarning, mr::Public, void(mr::Ref<mr::Object>));
    MR_STATIC_METHOD_SIG(c, LogWarning, mr::Public, void(mr::Ref<mr::Object>, ObjectRef));
    MR_STATIC_METHOD(c, LogErrorFormat, mr::Public);
    MR_STATIC_METHOD(c, LogWarningFormat, mr::Public);
    MR_STATIC_METHOD_SIG(c, LogException, mr::Public, void(ExceptionRef));
    MR_STATIC_METHOD_SIG(c, LogException, mr::Public, void(ExceptionRef, ObjectRef));
}
