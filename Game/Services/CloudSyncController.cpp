#include "Game/Services/CloudSyncController.h"

#include "Game/Prefs/PrefsUtil.h"
#include "Game/Scenes/LevelGroup.h"
#include "Game/Util/CallRecord.h"

namespace Brelloq
{
mr::Ref<ValueAccessor<mr::String>> CloudBackend::CreateStringValue(mr::String key, mr::String defaultValue, int32_t flag)
{
    return PrefsUtil::CreateStringPreference(key, defaultValue, true);
}

mr::Ref<ValueAccessor<int32_t>> CloudBackend::CreateIntValue(mr::String key, int32_t defaultValue, bool flag)
{
    return PrefsUtil::CreateIntPreference(key, defaultValue, true);
}

void CloudBackend::SyncNow()
{
    CallRecord::Add(u"CloudBackend.SyncNow");
}

mr::Ref<CloudBackend> CloudSyncController::GetCurrent()
{
    mr::Ref<CloudSyncController> controller = LockedSingletonInstance();
    return controller ? controller->backend : nullptr;
}

void CloudSyncController::StartListeners()
{
    CallRecord::Add(u"CloudSyncController.StartListeners");
}

void CloudSyncController::StartProgress()
{
    CallRecord::Add(u"CloudSyncController.StartProgress");
    LevelGroup::InitProgress();
}

void CloudSyncController::UnlockAchievement(mr::String name)
{
    CallRecord::Add(mr::String::Concat(u"CloudSyncController.UnlockAchievement "_ms, name));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CloudBackend, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CloudBackend");
    MR_FIELD(c, ready, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_Ready, mr::Public).Virtual();
    MR_METHOD(c, remove_Ready, mr::Public).Virtual();
    MR_METHOD(c, CreateStringValue, mr::Public).Virtual();
    MR_METHOD(c, CreateIntValue, mr::Public).Virtual();
    MR_METHOD(c, SyncNow, mr::Public).Virtual();
    MR_METHOD(c, RaiseReady, mr::Public);
}

MR_DESCRIBE(Brelloq::CloudSyncController, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CloudSyncController");
    MR_FIELD(c, backend, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, GetCurrent, mr::Public);
    MR_STATIC_METHOD(c, StartListeners, mr::Public);
    MR_STATIC_METHOD(c, StartProgress, mr::Public);
    MR_STATIC_METHOD(c, UnlockAchievement, mr::Public);
}
