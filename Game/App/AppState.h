// AppState: the application's state behaviour, kept across scene loads: the quitting flag (nothing
// new starts while the application goes), the pause and end-of-play events, and the end-of-play
// report, made only in the first run after installation (a stored flag, cleared at start).
// Main thread; the event accessors may be used from any start-up order.
#pragma once

#include <string_view>

#include "Game/Singletons/PersistentSingleton.h"
#include "Game/Values/ValueAccessor.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class AppState : public PersistentSingleton<AppState>
{
    MR_CLASS(AppState, PersistentSingleton<AppState>)
public:
    static constexpr std::u16string_view kReportKey = u"app.reportPlay";
    static constexpr std::u16string_view kReportCategory = u"App";
    static constexpr std::u16string_view kPlayTimeKey = u"PlayTime";
    static constexpr std::u16string_view kSceneKey = u"Scene";

    mr::Ref<ValueAccessor<bool>> reportSetting;
    mr::Event<System::Action<>> playEnded;
    mr::Event<System::Action<bool>> pauseChanged;

    struct Statics
    {
        bool reportThisRun;
        bool quitting;
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }
    static bool ReportThisRun() { return S().reportThisRun; }
    static void SetReportThisRun(bool report) { S().reportThisRun = report; }
    static bool IsQuitting() { return S().quitting; }
    static void SetQuitting(bool quitting) { S().quitting = quitting; }
    void add_PlayEnded(mr::Ref<System::Action<>> handler) { playEnded.Add(handler); }
    void remove_PlayEnded(mr::Ref<System::Action<>> handler) { playEnded.Remove(handler); }
    void add_PauseChanged(mr::Ref<System::Action<bool>> handler) { pauseChanged.Add(handler); }
    void remove_PauseChanged(mr::Ref<System::Action<bool>> handler) { pauseChanged.Remove(handler); }

    // Once, when it wakes: this run reports when the stored flag (true on a fresh installation)
    // is set; the flag is then cleared for later runs.
    void Initialise();
    void OnPersistentAwake() override { Initialise(); }
    void OnApplicationQuit();
    void OnApplicationPause(bool paused);
    // The play report (when this run reports), the scene flow's leave report, the outbox flush,
    // then playEnded.
    void EndPlay();
    void OnApplicationFocus(bool focused) {}
    void OnValidate() {}
};
} // namespace Brelloq
