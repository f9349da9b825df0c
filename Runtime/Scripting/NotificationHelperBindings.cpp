// The natives of OndrelEngine.iOS.NotificationHelper's internal calls: the notification
// finalisers release their native records. The finaliser thread.
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace NotificationHelperBindings
{
// Hands the opaque pointer it receives to the release routine for one kind of record, local or
// remote. The cast from void* checks nothing, so a record has to go through the native of its own
// kind. The registrations at the end bind each native to its managed method name.
void NotificationHelper_DestroyLocal(void* target)
{
    DestroyLocalNotificationRecord(static_cast<LocalNotificationRecord*>(target));
}

void NotificationHelper_DestroyRemote(void* target)
{
    DestroyRemoteNotificationRecord(static_cast<RemoteNotificationRecord*>(target));
}
} // namespace NotificationHelperBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_NotificationHelper_DestroyLocal, "OndrelEngine.iOS.NotificationHelper::DestroyLocal",
    &NotificationHelperBindings::NotificationHelper_DestroyLocal);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_NotificationHelper_DestroyRemote, "OndrelEngine.iOS.NotificationHelper::DestroyRemote",
    &NotificationHelperBindings::NotificationHelper_DestroyRemote);
