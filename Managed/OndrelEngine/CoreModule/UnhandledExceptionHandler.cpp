// OndrelEngine.UnhandledExceptionHandler's members, binding and description.
#include "Managed/OndrelEngine/CoreModule/UnhandledExceptionHandler.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
void UnhandledExceptionHandler::RegisterUECatcher()
{
    Statics& statics = S();
    // The handler is made once and kept in the statics, so repeated registrations add the same
    // delegate object, which CachedHandler also returns.
    if (!statics.handler)
        statics.handler = mr::New<System::UnhandledExceptionEventHandler>(mr::Bind<&UnhandledExceptionHandler::HandleUnhandledException>());
    System::AppDomain::get_CurrentDomain()->add_UnhandledException(statics.handler);
}

void UnhandledExceptionHandler::HandleUnhandledException(mr::Ref<mr::Object>, mr::Ref<System::UnhandledExceptionEventArgs> args)
{
    // e is null when there are no args or when the thrown object is not a System::Exception.
    mr::Ref<System::Exception> e = args ? mr::As<System::Exception>(args->get_ExceptionObject()) : nullptr;
    if (!e)
    {
        // The native side is still told, with three nulls, so an exception without readable
        // details takes the same final step.
        NativeUnhandledExceptionHandler(nullptr, nullptr, nullptr);
        return;
    }
    // Logging comes first because the native call may end the process; in the other order the log
    // entries could be lost.
    PrintException(mr::String::FromUtf8("Unhandled Exception: "), e);
    // Only the outermost exception is passed on. Its inner exceptions appear in the log alone.
    NativeUnhandledExceptionHandler(e->GetType()->get_Name(), e->get_Message(), e->get_StackTrace());
}

void UnhandledExceptionHandler::PrintException(mr::String, mr::Ref<System::Exception> e)
{
    // An exception with one inner exception gives two log entries; a null e gives none.
    for (mr::Ref<System::Exception> current = e; current; current = current->get_InnerException())
        Debug::LogException(current);
}

void UnhandledExceptionHandler::NativeUnhandledExceptionHandler(mr::String managedExceptionType, mr::String managedExceptionMessage,
    mr::String managedExceptionStack)
{
    MR_ICALL("OndrelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System.String,System.String,System.String)",
        void (*)(mr::String, mr::String, mr::String))(managedExceptionType, managedExceptionMessage, managedExceptionStack);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::UnhandledExceptionHandler, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "UnhandledExceptionHandler");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, handler, mr::Private);
    MR_STATIC_METHOD(c, RegisterUECatcher, mr::Private);
    MR_STATIC_METHOD(c, HandleUnhandledException, mr::Private);
    MR_STATIC_METHOD(c, PrintException, mr::Private);
    MR_STATIC_METHOD(c, NativeUnhandledExceptionHandler, mr::Private);
}
