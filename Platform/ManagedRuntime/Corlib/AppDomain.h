// System.AppDomain (the one domain of the process) with its UnhandledException event, and the
// runtime's handling of exceptions nothing caught: raise the event on the thread where the
// exception escaped, then report it; abort after the report when the abort setting is on.
// Any attached thread may subscribe and raise.
#pragma once

#include "Platform/ManagedRuntime/Event.h"

namespace System {

class EventArgs : public mr::Object {
    MR_CLASS(EventArgs, mr::Object)
public:
    void ctor() { Base::ctor(); }
};

class UnhandledExceptionEventArgs : public EventArgs {
    MR_CLASS(UnhandledExceptionEventArgs, EventArgs)
public:
    mr::Ref<mr::Object> exceptionObject;
    bool isTerminating;
    void ctor(mr::Ref<mr::Object> exception, bool terminating);
    mr::Ref<mr::Object> get_ExceptionObject() { return exceptionObject; }
    bool get_IsTerminating() { return isTerminating; }
};

class UnhandledExceptionEventHandler : public mr::Delegate<void(mr::Ref<mr::Object>, mr::Ref<UnhandledExceptionEventArgs>)> {
    MR_CLASS(UnhandledExceptionEventHandler, MulticastDelegate)
};

class AppDomain : public mr::Object {
    MR_CLASS(AppDomain, mr::Object)
public:
    mr::Event<UnhandledExceptionEventHandler> unhandledException;

    static mr::Ref<AppDomain> get_CurrentDomain();
    void add_UnhandledException(mr::Ref<UnhandledExceptionEventHandler> handler) { unhandledException.Add(handler); }
    void remove_UnhandledException(mr::Ref<UnhandledExceptionEventHandler> handler) { unhandledException.Remove(handler); }

    struct Statics {
        mr::Ref<AppDomain> currentDomain;
    };
    MR_STATICS(Statics)
    static void cctor();
};

}  // namespace System

namespace mr {

// An exception nothing caught: the domain's UnhandledException event runs on this thread (sender
// the domain; a handler that throws is reported, never re-raised), then the error sink gets the
// report. With the abort setting on, the process then aborts. Unattached threads only report.
void RaiseUnhandledException(Object* exception);

// Off by default.
void SetAbortOnUnhandledException(bool abort);
bool AbortOnUnhandledException();

}  // namespace mr
