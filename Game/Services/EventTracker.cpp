/*
 * Builds event ids from the game's happenings and hands them to the events reporter of
 * AppServiceRoot's settings. Text events go through TrackEvent, which checks the label, and then
 * SendEvent, which joins the parts; numeric events go through TrackValue, which has no label to
 * check. The entry, screen and category methods only choose the parts and pass them to one of
 * these two paths. The default category is set in the static constructor and shared by the
 * counting methods.
 */
#include "Game/Services/EventTracker.h"

#include <iterator>
#include <string>

#include "Game/Config/GameConfig.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Services/AnalyticsConfig.h"
#include "Game/Services/InstallationId.h"
#include "Game/UI/UiScreenManager.h"
#include "Game/Services/AppServiceRoot.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Platform/ManagedRuntime/Corlib/NumberParsing.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"

namespace Brelloq
{
namespace
{
mr::String OrEmpty(mr::String text)
{
    return text ? text : u""_ms;
}

// The word in front keeps a purely numeric id from being refused: id 12 becomes "Level12", which
// TrackEvent accepts, while "12" alone would count as a number. A missing entry or id gives just
// "Level".
mr::String EntryLabel(mr::Ref<SceneEntry> entry)
{
    return mr::String::Concat(TextOf(EventTracker::kEntryCategory), entry ? OrEmpty(entry->id) : u""_ms);
}
} // namespace

void EventTracker::cctor()
{
    StaticsStorage().defaultCategory = CategoryName(0);
}

mr::String EventTracker::CategoryName(int32_t value)
{
    // The value is the index, so the order must match TrackingCategory; a new category needs its
    // name here too, or it is sent as its number.
    static constexpr std::u16string_view kNames[] = {u"Game", u"Progress", u"Interface", u"Store"};
    if (value >= 0 && value < static_cast<int32_t>(std::size(kNames)))
        return TextOf(kNames[value]);
    return mr::String::FromUtf8(std::to_string(value).c_str());
}

bool EventTracker::IsNumericLabel(mr::String label)
{
    // A null label is no number; it passes the check and SendEvent then leaves the label out.
    if (!label)
        return false;
    using System::Globalization::NumberStyles;
    int32_t whole = 0;
    double real = 0.0;
    // Only the success of a parse matters, the parsed values are dropped. "12" is caught by the
    // first attempt; 3000000000 is too large for int32_t and is caught only as a double.
    return mr::NumberMembers<int32_t>::TryParse(label, whole) || mr::NumberMembers<int32_t>::TryParse(label, NumberStyles::Any, nullptr, whole) ||
           mr::NumberMembers<double>::TryParse(label, NumberStyles::Any, nullptr, real);
}

void EventTracker::TrackEvent(mr::String category, mr::String action, mr::String label)
{
    if (IsNumericLabel(label))
    {
        AppServiceRoot::LogError(mr::String::Concat(TextOf(kNumericLabelError), label));
        return;
    }
    SendEvent(category, action, label);
}

void EventTracker::SendEvent(mr::String category, mr::String action, mr::String label)
{
    mr::String separator = TextOf(kSeparator);
    mr::String id = mr::String::Concat(OrEmpty(category), separator, OrEmpty(action));
    // "Level", "Begin" and "Level12" give "Level:Begin:Level12"; an empty label gives
    // "Level:Begin" without a trailing separator.
    if (!mr::String::IsNullOrEmpty(label))
        id = mr::String::Concat(id, separator, label);
    AppServiceRoot::get_Settings()->events->ReportEvent(id);
}

mr::Ref<mr::Object> EventTracker::TrackValue(mr::String category, mr::String action, float value)
{
    mr::String id = mr::String::Concat(OrEmpty(category), TextOf(kSeparator), OrEmpty(action));
    AppServiceRoot::get_Settings()->events->ReportEvent(id, value);
    return mr::Box(value);
}

void EventTracker::TrackCount()
{
    TrackValue(S().defaultCategory, TextOf(kCountAction), 1.0f);
}

void EventTracker::TrackCounts(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        TrackValue(S().defaultCategory, TextOf(kCountsAction), 1.0f);
}

void EventTracker::TrackEnumValue(int32_t value, mr::String label)
{
    // Only the label is checked for numbers, so a value outside the enumeration still goes out: 7
    // with label "x" gives "7:Value:x".
    TrackEvent(CategoryName(value), TextOf(kValueAction), label);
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
    // The id is joined to the action here, since a value event has no label: id 12 finished in 95
    // seconds gives "Level:Complete12" with the value 95.
    TrackValue(TextOf(kEntryCategory), mr::String::Concat(TextOf(kCompleteAction), entry ? OrEmpty(entry->id) : u""_ms), static_cast<float>(seconds));
}

void EventTracker::TrackScreenView(mr::Ref<UiScreenManager> screen)
{
    // The reference is tested first, then the engine's own test decides whether the object can be
    // asked for its name. Without a usable screen the event is "Screen:View" with no label.
    mr::String name = screen && OndrelEngine::Object::op_Implicit(screen) ? screen->get_gameObject()->get_name() : u""_ms;
    TrackEvent(TextOf(kScreenCategory), TextOf(kViewAction), name);
}

void EventTracker::FinishStartup()
{
    GameConfig::ApplyServiceTexts();
    // Get may create and save an identifier, so on other platforms this step neither makes nor
    // stores one.
    if (GameUtil::GetPlatform() == kInstallationIdPlatform)
        AnalyticsConfig::SetUserId(InstallationId::Get());
    AnalyticsConfig::SetBuildName(GameConfig::GetVersionText());
    GameUtil::LoadAndInstantiate(TextOf(kPersistentPrefabPath), true);
}
} // namespace Brelloq

MR_DESCRIBE_ENUM(Brelloq::TrackingCategory, c)
{
    using T = Brelloq::TrackingCategory;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TrackingCategory")
        .Value("Game", T::Game)
        .Value("Progress", T::Progress)
        .Value("Interface", T::Interface)
        .Value("Store", T::Store);
}

MR_DESCRIBE(Brelloq::EventTracker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EventTracker");
    MR_STATIC_FIELD(c, defaultCategory, mr::Public);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, TrackEvent, mr::Public);
    MR_STATIC_METHOD(c, SendEvent, mr::Public);
    MR_STATIC_METHOD(c, TrackValue, mr::Public);
    MR_STATIC_METHOD(c, TrackCount, mr::Public);
    MR_STATIC_METHOD(c, TrackCounts, mr::Public);
    MR_STATIC_METHOD(c, TrackEnumValue, mr::Public);
    // TrackDesign has two overloads, so its name alone is ambiguous; the written signature picks
    // the function for each entry.
    MR_STATIC_METHOD_SIG(c, TrackDesign, mr::Public, void(mr::String, mr::String, float));
    MR_STATIC_METHOD_SIG(c, TrackDesign, mr::Public, void(mr::String, mr::String, mr::String));
    MR_STATIC_METHOD(c, TrackEntryBegin, mr::Public);
    MR_STATIC_METHOD(c, TrackEntryLeave, mr::Public);
    MR_STATIC_METHOD(c, TrackEntryComplete, mr::Public);
    MR_STATIC_METHOD(c, TrackScreenView, mr::Public);
    MR_STATIC_METHOD(c, FinishStartup, mr::Public);
}
