// OndrelEngine.UnhandledExceptionHandler: ends the process in a controlled way when a managed
// exception nothing caught escapes on the main thread: the exception and its inner ones are
// logged, their texts go to the crash record and the native side stops the process. On other
// threads the exception is only logged. Any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/AppDomain.h"

namespace OndrelEngine
{
class UnhandledExceptionHandler : public mr::Object
{
    MR_CLASS(UnhandledExceptionHandler, mr::Object)
    struct Statics
    {
        mr::Ref<System::UnhandledExceptionEventHandler> handler; // made on first registration
    };
    MR_STATICS(Statics)
public:
    // Adds the cached handler to the domain's unhandled-exception event (a second call adds it again).
    static void RegisterUECatcher();
    static void HandleUnhandledException(mr::Ref<mr::Object> sender, mr::Ref<System::UnhandledExceptionEventArgs> args);
    // Logs e, then each inner exception, outermost first; title is not used.
    static void PrintException(mr::String title, mr::Ref<System::Exception> e);
    static void NativeUnhandledExceptionHandler(mr::String managedExceptionType, mr::String managedExceptionMessage, mr::String managedExceptionStack);
    static mr::Ref<System::UnhandledExceptionEventHandler> CachedHandler() { return S().handler; }
};
} // namespace OndrelEngine
