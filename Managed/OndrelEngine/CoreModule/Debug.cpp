// The log chain's members and descriptions: Debug, Logger, ILogHandler, DebugLogHandler, LogType.
#include "Managed/OndrelEngine/CoreModule/Debug.h"

#include <atomic>

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
namespace DebugText
{
// Message text travels as an argument of this format and not as the format itself, so braces in it
// are not read as placeholders: a message "{1} items" is logged as it stands.
constexpr const char* kOneArgumentFormat = "{0}";
constexpr const char* kNullMessage = "Null";
} // namespace DebugText

void Logger::ctor(mr::Ref<ILogHandler> handler)
{
    Base::ctor();
    logHandler = handler;
    logEnabled = true;
    // The widest filter for ordinary messages: a type passes when its number is not above the
    // filter's, so Log (3) admits Error, Assert, Warning and Log. With Warning (2) as the filter,
    // Log is dropped.
    filterLogType = LogType::Log;
}

mr::String Logger::GetString(mr::Ref<mr::Object> message)
{
    return message ? message->ToString() : mr::String::FromUtf8(DebugText::kNullMessage);
}

// Does no filtering of its own; Log calls it after IsLogTypeAllowed has said yes. A rejected
// message therefore costs neither the ToString() call nor the array.
void Logger::LogAllowed(LogType logType, mr::Ref<mr::Object> message, LogContextRef context)
{
    mr::Array<mr::Ref<mr::Object>> args = mr::Array<mr::Ref<mr::Object>>::New(1);
    args[0] = mr::Ref<mr::Object>(GetString(message));
    logHandler->LogFormat(logType, context, mr::String::FromUtf8(DebugText::kOneArgumentFormat), args);
}

void Logger::LogFormat(LogType logType, LogContextRef context, mr::String format, mr::Array<mr::Ref<mr::Object>> args)
{
    // The filter comes before any formatting, so the arguments of a rejected message are not
    // expanded.
    if (IsLogTypeAllowed(logType))
        logHandler->LogFormat(logType, context, format, args);
}

void Logger::LogException(mr::Ref<System::Exception> exception, LogContextRef context)
{
    // Gives the same answer as IsLogTypeAllowed would for LogType::Exception, which also depends
    // on the enabled flag alone.
    if (logEnabled)
        logHandler->LogException(exception, context);
}

void DebugLogHandler::LogFormat(LogType logType, LogContextRef context, mr::String format, mr::Array<mr::Ref<mr::Object>> args)
{
    // Format and arguments become one text here, at the end of the chain. For a message from
    // Logger::LogAllowed the format is "{0}" with one argument, so the result is that message's
    // text.
    Internal_Log(logType, mr::String::Format(format, args), context);
}

void DebugLogHandler::LogException(mr::Ref<System::Exception> exception, LogContextRef context)
{
    Internal_LogException(exception, context);
}

void DebugLogHandler::Internal_Log(LogType level, mr::String msg, LogContextRef context)
{
    // The order differs from LogFormat's: the engine takes the text before the context object.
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
    // The handler and the logger are fully constructed before the reference is stored, so a
    // failure in either constructor leaves s_Logger null. The storage is reached directly because
    // this code is itself the class initialisation that S() would check for.
    StaticsStorage().s_Logger = mr::New<Logger>(mr::Ref<ILogHandler>(mr::New<DebugLogHandler>()));
}

// The fast path is one atomic load of the static field, without the class-initialisation check.
// Acquire order keeps later reads of the logger's fields from moving ahead of the load of its
// pointer, which matters because any attached thread may log.
Logger* Debug::CurrentLogger()
{
    // The static constructor's one store makes the field non-null, and class states are never
    // reset, so a logger seen here belongs to an initialised class.
    mr::Object* logger =
        std::atomic_ref<mr::Object*>(*reinterpret_cast<mr::Object**>(&StaticsStorage().s_Logger)).load(std::memory_order_acquire);
    // Null means that this thread has not yet seen the static constructor's store. Going through
    // S() makes the initialisation check, after which the field can be read.
    if (logger == nullptr) [[unlikely]]
        logger = S().s_Logger.ObjectStart();
    return static_cast<Logger*>(logger);
}

void Debug::Log(mr::Ref<mr::Object> message)
{
    // The overload without a context ends in the same Logger::Log as the one with it, passing null
    // as the context.
    CurrentLogger()->Log(LogType::Log, message);
}

void Debug::Log(mr::Ref<mr::Object> message, LogContextRef context)
{
    CurrentLogger()->Log(LogType::Log, message, context);
}

void Debug::LogError(mr::Ref<mr::Object> message)
{
    // Error is the lowest type number, so it passes every filter except Exception, which admits
    // exceptions only.
    CurrentLogger()->Log(LogType::Error, message);
}

void Debug::LogError(mr::Ref<mr::Object> message, LogContextRef context)
{
    CurrentLogger()->Log(LogType::Error, message, context);
}

void Debug::LogWarning(mr::Ref<mr::Object> message)
{
    CurrentLogger()->Log(LogType::Warning, message);
}

void Debug::LogWarning(mr::Ref<mr::Object> message, LogContextRef context)
{
    CurrentLogger()->Log(LogType::Warning, message, context);
}

void Debug::LogErrorFormat(LogContextRef context, mr::String format, mr::Array<mr::Ref<mr::Object>> args)
{
    // The format goes on unexpanded; the logger filters first and the handler expands it.
    CurrentLogger()->LogFormat(LogType::Error, context, format, args);
}

void Debug::LogWarningFormat(LogContextRef context, mr::String format, mr::Array<mr::Ref<mr::Object>> args)
{
    CurrentLogger()->LogFormat(LogType::Warning, context, format, args);
}

void Debug::LogException(mr::Ref<System::Exception> exception)
{
    CurrentLogger()->LogException(exception, nullptr);
}

void Debug::LogException(mr::Ref<System::Exception> exception, LogContextRef context)
{
    CurrentLogger()->LogException(exception, context);
}
void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
{
    // The parameters are this call's own copies, so passing them on by reference cannot change the
    // caller's vectors or colour. DrawRay arrives here with its end computed: start (1, 0, 0) and
    // direction (0, 2, 0) give end (1, 2, 0).
    INTERNAL_CALL_DrawLine(start, end, color, duration, depthTest);
}

void Debug::INTERNAL_CALL_DrawLine(Vector3& start, Vector3& end, Color& color, float duration, bool depthTest)
{
    MR_ICALL("OndrelEngine.Debug::INTERNAL_CALL_DrawLine(OndrelEngine.Vector3&,OndrelEngine.Vector3&,OndrelEngine.Color&,System.Single,"
             "System.Boolean)",
        void (*)(Vector3&, Vector3&, Color&, float, bool))(start, end, color, duration, depthTest);
}
} // namespace OndrelEngine

MR_DESCRIBE_ENUM(OndrelEngine::LogType, c)
{
    using OndrelEngine::LogType;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "LogType");
    // The numeric order of these values is part of the filter's logic, since IsLogTypeAllowed
    // compares them as integers. Exception (4) lies above Log (3) and would fail that comparison,
    // which is why it is tested separately.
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
    // The fields and the properties below share their names; the property entries stand for the
    // get_ and set_ methods.
    MR_FIELD(c, logHandler, mr::Private);
    MR_FIELD(c, logEnabled, mr::Private);
    MR_FIELD(c, filterLogType, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, logHandler);
    MR_PROPERTY(c, logEnabled);
    MR_PROPERTY(c, filterLogType);
    MR_METHOD(c, IsLogTypeAllowed, mr::Public);
    // Log is overloaded, so each entry spells out the signature that selects one overload;
    // LogFormat and LogException have a single form and need none.
    MR_METHOD_SIG(c, Log, mr::Public, void(LogType, mr::Ref<mr::Object>));
    MR_METHOD_SIG(c, Log, mr::Public, void(LogType, mr::Ref<mr::Object>, ObjectRef));
    MR_METHOD(c, LogFormat, mr::Public);
    MR_METHOD(c, LogException, mr::Public);
    MR_STATIC_METHOD(c, GetString, mr::Private);
}

MR_DESCRIBE(OndrelEngine::DebugLogHandler, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "DebugLogHandler");
    // Logger reaches this class only through the interface, so another ILogHandler can take its
    // place by way of set_logHandler.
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
    // Read-only: the logger object cannot be replaced through this property, but its handler,
    // enabled flag and filter can be changed on it, and that affects every Debug call.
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
    using OndrelEngine::Color;
    using OndrelEngine::Vector3;
    // The shorter DrawLine and DrawRay forms fill in what they leave out: duration 0 and depth
    // test on.
    MR_STATIC_METHOD_SIG(c, DrawLine, mr::Public, void(Vector3, Vector3, Color, float, bool));
    MR_STATIC_METHOD_SIG(c, DrawLine, mr::Public, void(Vector3, Vector3, Color));
    MR_STATIC_METHOD_SIG(c, DrawRay, mr::Public, void(Vector3, Vector3, Color, float, bool));
    MR_STATIC_METHOD_SIG(c, DrawRay, mr::Public, void(Vector3, Vector3, Color, float));
    MR_STATIC_METHOD_SIG(c, DrawRay, mr::Public, void(Vector3, Vector3, Color));
    MR_STATIC_METHOD(c, INTERNAL_CALL_DrawLine, mr::Private);
}
