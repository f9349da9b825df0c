// OndrelEngine.iOS.LocalNotification and RemoteNotification: script objects over the native
// notification records, which their finalisers release through NotificationHelper; and the
// local notification's reference date (2001-01-01 00:00:00 UTC) in ticks. Main thread, except
// the finalisers.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine::iOS
{
class NotificationHelper : public mr::Object
{
    MR_CLASS(NotificationHelper, mr::Object)
public:
    // A zero pointer does nothing.
    static void DestroyLocal(mr::IntPtr target);
    static void DestroyRemote(mr::IntPtr target);
};

class LocalNotification : public mr::Object
{
    MR_CLASS(LocalNotification, mr::Object)
public:
    mr::IntPtr notificationWrapper;

    void ctor() { Base::ctor(); }
    void Finalize() override;

    struct Statics
    {
        int64_t m_NSReferenceDateTicks;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    static int64_t ReferenceDateTicks() { return S().m_NSReferenceDateTicks; }
};

class RemoteNotification : public mr::Object
{
    MR_CLASS(RemoteNotification, mr::Object)
public:
    mr::IntPtr notificationWrapper;

    void ctor() { Base::ctor(); }
    void Finalize() override;
};
} // namespace OndrelEngine::iOS
