// EventTracker: turns the game's own happenings (a level entry begun, left or completed, a screen
// shown) into analytics events, and finishes the application's start-up. Here the start-up's last
// steps, and the reports as records (the category, the action and the label of each) until the
// analytics client exists; the event ids, the label check and the sending come with the
// analytics work. A singleton kept across scene loads. Main thread.
#pragma once

#include <string_view>

#include "Game/Singletons/PersistentSingleton.h"

namespace Brelloq
{
class SceneEntry;
class UiScreenManager;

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
    static constexpr int32_t kInstallationIdPlatform = 22;
    // The application's prefab kept across scene loads, made at the end of the start-up.
    static constexpr std::u16string_view kPersistentPrefabPath = u"App/Persistent";

    void ctor() { Base::ctor(); }

    static void TrackEvent(mr::String category, mr::String action, mr::String label);
    // A design event under category and key, with a number or a text (the application's event log).
    static void TrackDesign(mr::String category, mr::String key, float value);
    static void TrackDesign(mr::String category, mr::String key, mr::String value);
    static void TrackEntryBegin(mr::Ref<SceneEntry> entry);
    static void TrackEntryLeave(mr::Ref<SceneEntry> entry);
    static void TrackEntryComplete(mr::Ref<SceneEntry> entry, int32_t seconds);
    static void TrackScreenView(mr::Ref<UiScreenManager> screen);
    // The service texts, the installation id (platform 22), the build name, the persistent prefab.
    static void FinishStartup();
};
} // namespace Brelloq
