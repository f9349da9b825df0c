// EventTracker: turns the game's own happenings (a level entry begun, left or completed, a screen
// shown, a counted action, a value of the game's tracking categories) into analytics Design
// events whose id is "category:action[:label]", and finishes the application's start-up. It
// refuses labels that read as numbers in any number style (one error each), so that ids stay
// readable. A singleton kept across scene loads; its operations are class-wide. Main thread.
#pragma once

#include <string_view>

#include "Game/Singletons/PersistentSingleton.h"

namespace Brelloq
{
class SceneEntry;
class UiScreenManager;

// The game's tracking categories; the first one's name is the default category.
enum class TrackingCategory : int32_t
{
    Game = 0,
    Progress = 1,
    Interface = 2,
    Store = 3,
};

class EventTracker : public PersistentSingleton<EventTracker>
{
    MR_CLASS(EventTracker, PersistentSingleton<EventTracker>)
public:
    // The level entries' category, the actions of a begun, left and completed entry, the screens'
    // category and view action, and the platform whose analytics take the installation id.
    static constexpr std::u16string_view kEntryCategory = u"Level";
    static constexpr std::u16string_view kBeginAction = u"Begin";
    static constexpr std::u16string_view kLeaveAction = u"Leave";
    static constexpr std::u16string_view kCompleteAction = u"Complete";
    static constexpr std::u16string_view kScreenCategory = u"Screen";
    static constexpr std::u16string_view kViewAction = u"View";
    static constexpr std::u16string_view kCountAction = u"Count";
    static constexpr std::u16string_view kCountsAction = u"Counts";
    static constexpr std::u16string_view kValueAction = u"Value";
    static constexpr std::u16string_view kSeparator = u":";
    static constexpr std::u16string_view kNumericLabelError = u"EventTracker: a label that is a number is not sent: ";
    static constexpr int32_t kInstallationIdPlatform = 22;
    // The application's prefab kept across scene loads, made at the end of the start-up.
    static constexpr std::u16string_view kPersistentPrefabPath = u"App/Persistent";

    struct Statics
    {
        mr::String defaultCategory; // the name of TrackingCategory 0
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor() { Base::ctor(); }

    // A Design event "category:action[:label]"; a label that reads as a number is refused.
    static void TrackEvent(mr::String category, mr::String action, mr::String label);
    // The same without the check.
    static void SendEvent(mr::String category, mr::String action, mr::String label);
    // A Design event "category:action" carrying value; the value comes back boxed.
    static mr::Ref<mr::Object> TrackValue(mr::String category, mr::String action, float value);
    // A design event under category and key, with a number (TrackValue) or a text (TrackEvent):
    // the application's event log.
    static void TrackDesign(mr::String category, mr::String key, float value) { TrackValue(category, key, value); }
    static void TrackDesign(mr::String category, mr::String key, mr::String value) { TrackEvent(category, key, value); }
    static void TrackCount();
    // count value events of 1.0 (none for 0 or less).
    static void TrackCounts(int32_t count);
    static void TrackEnumValue(int32_t value, mr::String label);
    // Whether label reads as a number: a whole number, an integer or a double in any style.
    static bool IsNumericLabel(mr::String label);
    // The category's name, or its value as text outside the enumeration.
    static mr::String CategoryName(int32_t value);
    static void TrackEntryBegin(mr::Ref<SceneEntry> entry);
    static void TrackEntryLeave(mr::Ref<SceneEntry> entry);
    static void TrackEntryComplete(mr::Ref<SceneEntry> entry, int32_t seconds);
    static void TrackScreenView(mr::Ref<UiScreenManager> screen);
    // The service texts, the installation id (platform 22), the build name, the persistent prefab.
    static void FinishStartup();
};
} // namespace Brelloq
