// The notification classes' bindings, finalisers, reference date and descriptions.
#include "Managed/OndrelEngine/CoreModule/iOS/NotificationHelper.h"

#include "Platform/ManagedRuntime/Corlib/DateTime.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine::iOS
{
namespace
{
// The finaliser releases the native record, then runs the base finaliser also when that throws.
template <void (*Destroy)(mr::IntPtr), class T>
void FinalizeNotification(T& self)
{
    // C++ has no finally block, so the base finaliser is called on both paths: once after a
    // managed exception, before it is rethrown, and once after a normal release.
    try
    {
        Destroy(self.notificationWrapper);
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        // The qualified name bypasses virtual dispatch. A plain Finalize() call would enter T's
        // override again and recurse without end.
        self.mr::Object::Finalize();
        throw;
    }
    self.mr::Object::Finalize();
}
} // namespace

void NotificationHelper::DestroyLocal(mr::IntPtr target)
{
    MR_ICALL("OndrelEngine.iOS.NotificationHelper::DestroyLocal(System.IntPtr)", void (*)(mr::IntPtr))(target);
}

void NotificationHelper::DestroyRemote(mr::IntPtr target)
{
    MR_ICALL("OndrelEngine.iOS.NotificationHelper::DestroyRemote(System.IntPtr)", void (*)(mr::IntPtr))(target);
}

void LocalNotification::cctor()
{
    // Ticks are 100 ns steps from 0001-01-01. The 730485 days up to 2001-01-01, times 864000000000
    // ticks a day, give 631139040000000000. NSDate counts its seconds from this same instant, so
    // the sum of both converts one to the other.
    StaticsStorage().m_NSReferenceDateTicks = System::DateTime(2001, 1, 1, 0, 0, 0, System::DateTimeKind::Utc).Ticks();
}

void LocalNotification::Finalize()
{
    // The release function is a template argument, so each class is tied at compile time to the
    // call for its own kind of record.
    FinalizeNotification<&NotificationHelper::DestroyLocal>(*this);
}

void RemoteNotification::Finalize()
{
    FinalizeNotification<&NotificationHelper::DestroyRemote>(*this);
}
} // namespace OndrelEngine::iOS

MR_DESCRIBE(OndrelEngine::iOS::NotificationHelper, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.iOS", "NotificationHelper");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, DestroyLocal, mr::Internal);
    MR_STATIC_METHOD(c, DestroyRemote, mr::Internal);
}

MR_DESCRIBE(OndrelEngine::iOS::LocalNotification, c)
{
    // HasFinalizer belongs with the Finalize override; keep the two together.
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.iOS", "LocalNotification").HasFinalizer().Sealed();
    MR_FIELD(c, notificationWrapper, mr::Private);
    MR_STATIC_FIELD(c, m_NSReferenceDateTicks, mr::Private);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::iOS::RemoteNotification, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.iOS", "RemoteNotification").HasFinalizer().Sealed();
    MR_FIELD(c, notificationWrapper, mr::Private);
    MR_CTOR(c, ctor);
}
