#include "Game/Services/EventTracker.h"

#include "Game/Config/GameConfig.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Services/AnalyticsConfig.h"
#include "Game/Services/InstallationId.h"
#include "Game/UI/UiScreenManager.h"
#include "Game/Util/CallRecord.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"

namespace Brelloq
{
namespace
{
mr::String OrEmpty(mr::String text)
{
    return text ? text : u""_ms;
}

mr::String EntryLabel(mr::Ref<SceneEntry> entry)
{
    return mr::String::Concat(TextOf(EventTracker::kEntryCategory), entry ? OrEmpty(entry->id) : u""_ms);
}
} // namespace

void EventTracker::TrackEvent(mr::String category, mr::String action, mr::String label)
{
    CallRecord::Add(mr::String::Concat(mr::String::Concat(u"EventTracker.TrackEvent "_ms, OrEmpty(category), u" "_ms, OrEmpty(action)),
        u" "_ms, OrEmpty(label)));
}

void EventTracker::TrackDesign(mr::String category, mr::String key, float value)
{
    CallRecord::Add(mr::String::Concat(mr::String::Concat(u"EventTracker.TrackDesign "_ms, OrEmpty(category), u" "_ms, OrEmpty(key)),
        mr::String::Format(u" {0}"_ms, value)));
}

void EventTracker::TrackDesign(mr::String category, mr::String key, mr::String value)
{
    CallRecord::Add(mr::String::Concat(mr::String::Concat(u"EventTracker.TrackDesign "_ms, OrEmpty(category), u" "_ms, OrEmpty(key)),
        u" "_ms, OrEmpty(value)));
}

void EventTracker::TrackEntryBegin(mr::Ref<SceneEntry> entry)
{
    TrackEvent(TextOf(kEntryCategory), TextOf(kBeginAction), EntryLabel(entry));
}

void EventTracker::TrackEntryLeave(mr::Ref<SceneEntry> entry)
{
    TrackEvent(TextOf(kEntryCategory), TextOf(kLeaveAction), EntryLabel(entry));
}

void EventTracker::TrackEntryComplete(mr::Ref<SceneEntry> entry, int32_t seconds)
{
    CallRecord::Add(mr::String::Concat(mr::String::Concat(u"EventTracker.TrackValue "_ms, TextOf(kEntryCategory), u" "_ms, TextOf(kCompleteAction)),
        entry ? OrEmpty(entry->id) : u""_ms, mr::String::Format(u" {0}"_ms, seconds)));
}

void EventTracker::TrackScreenView(mr::Ref<UiScreenManager> screen)
{
    mr::String name = screen && OndrelEngine::Object::op_Implicit(screen) ? screen->get_gameObject()->get_name() : u""_ms;
    TrackEvent(TextOf(kScreenCategory), TextOf(kViewAction), name);
}

void EventTracker::FinishStartup()
{
    GameConfig::ApplyServiceTexts();
    if (GameUtil::GetPlatform() == kInstallationIdPlatform)
        AnalyticsConfig::SetUserId(InstallationId::Get());
    AnalyticsConfig::SetBuildName(GameConfig::GetVersionText());
    GameUtil::LoadAndInstantiate(TextOf(kPersistentPrefabPath), true);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::EventTracker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EventTracker");
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, TrackEvent, mr::Public);
    MR_STATIC_METHOD_SIG(c, TrackDesign, mr::Public, void(mr::String, mr::String, float));
    MR_STATIC_METHOD_SIG(c, TrackDesign, mr::Public, void(mr::String, mr::String, mr::String));
    MR_STATIC_METHOD(c, TrackEntryBegin, mr::Public);
    MR_STATIC_METHOD(c, TrackEntryLeave, mr::Public);
    MR_STATIC_METHOD(c, TrackEntryComplete, mr::Public);
    MR_STATIC_METHOD(c, TrackScreenView, mr::Public);
    MR_STATIC_METHOD(c, FinishStartup, mr::Public);
}
