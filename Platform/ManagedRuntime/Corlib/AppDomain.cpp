/*
 * Registers the classes behind the unhandled-exception event with reflection, holds the process's
 * single domain object, and deals with exceptions that escaped. RaiseUnhandledException fetches
 * the domain, invokes the event's handlers on the calling thread, reports the exception and then
 * aborts if the process-wide abort flag is set. The flag lives outside the domain object, so it
 * can be read without touching managed state.
 */
#include "Platform/ManagedRuntime/Corlib/AppDomain.h"

#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <atomic>
#include <cstdlib>

using mr::kCorlibImageName;

MR_DESCRIBE(System::EventArgs, c)
{
    c.Name(kCorlibImageName, "System", "EventArgs").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(System::UnhandledExceptionEventArgs, c)
{
    c.Name(kCorlibImageName, "System", "UnhandledExceptionEventArgs").Serializable();
    MR_FIELD(c, exceptionObject, mr::Private);
    MR_FIELD(c, isTerminating, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, ExceptionObject);
    MR_PROPERTY_GET(c, IsTerminating);
}

MR_DESCRIBE_DELEGATE(System::UnhandledExceptionEventHandler, c)
{
    c.Name(kCorlibImageName, "System", "UnhandledExceptionEventHandler").Serializable();
}

MR_DESCRIBE(System::AppDomain, c)
{
    c.Name(kCorlibImageName, "System", "AppDomain").Sealed();
    MR_FIELD(c, unhandledException, mr::Private);
    MR_STATIC_FIELD(c, currentDomain, mr::Private);
    MR_PROPERTY_GET(c, CurrentDomain);
    MR_METHOD(c, add_UnhandledException, mr::Public);
    MR_METHOD(c, remove_UnhandledException, mr::Public);
}

namespace System {

void UnhandledExceptionEventArgs::ctor(mr::Ref<mr::Object> exception, bool terminating)
{
    Base::ctor();
    exceptionObject = exception;
    isTerminating = terminating;
}

void AppDomain::cctor()
{
    StaticsStorage().currentDomain = mr::New<AppDomain>();
}

mr::Ref<AppDomain> AppDomain::get_CurrentDomain()
{
    return S().currentDomain;
}

}  // namespace System

namespace mr {

namespace {
// Atomic because one thread may change the setting while another is raising.
std::atomic<bool> g_AbortOnUnhandled{false};
}

void SetAbortOnUnhandledException(bool abort)
{
    g_AbortOnUnhandled.store(abort);
}

bool AbortOnUnhandledException()
{
    return g_AbortOnUnhandled.load();
}

void RaiseUnhandledException(Object* exception)
{
    // Read once up front, so the isTerminating value handed to handlers matches what happens below
    // even if a handler changes the setting.
    bool terminating = AbortOnUnhandledException();
    // Managed objects are created and handlers run only on an attached thread; the report and the
    // abort lie outside this block and apply to unattached threads too.
    if (CurrentManagedThread()) {
        try {
            Ref<System::AppDomain> domain = System::AppDomain::get_CurrentDomain();
            // With no subscribers, no event arguments are allocated.
            if (domain->unhandledException) {
                auto args = New<System::UnhandledExceptionEventArgs>(Ref<Object>::FromObject(exception), terminating);
                domain->unhandledException.Invoke(Ref<Object>(domain), args);
            }
        } catch (const MirrakExceptionWrapper& e) {
            // The handler's own exception is reported and dropped here, so control still reaches
            // the report of the original one.
            ReportError("An UnhandledException handler raised an exception: %s", ExceptionToText(e.Object()).c_str());
        } catch (const std::exception& e) {
            ReportError("An UnhandledException handler raised a native exception: %s", e.what());
        }
    }
    // Must come before the abort, which does not return.
    ReportUnhandledException(exception);
    if (terminating)
        std::abort();
}

}  // namespace mr
