// SettingsPanel: the settings screen's component: three switches (sound effects, music, reduced
// frame rate) and an information line with the version texts. The reduced frame rate is a
// notifying switch kept in the preferences; while the panel is enabled the frame rate follows it
// (30 frames per second when on, 60 when off). The back key's restricted-mode rule switches the two
// sound toggles off through the singleton, and the start-up applies the frame rate through
// ApplyFrameRate. Main thread.
#pragma once

#include <string_view>

#include "Game/Screens/ForwardScreenPanel.h"
#include "Game/Values/ObservableValue.h"
#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"

namespace Brelloq
{
class SettingsPanel : public ForwardScreenPanel<SettingsPanel>
{
    MR_CLASS(SettingsPanel, ForwardScreenPanel<SettingsPanel>)
public:
    using Switch = System::Action<bool>;
    static constexpr std::u16string_view kLowFrameRateKey = u"settings.lowFrameRate";
    static constexpr int32_t kLowFrameRate = 30;
    static constexpr int32_t kFullFrameRate = 60;
    // The information line's fixed texts.
    static constexpr std::u16string_view kVersionPrefix = u"Version ";
    static constexpr std::u16string_view kInfoSuffix = u" (preview)";
    static constexpr std::u16string_view kRestrictedSuffix = u" (restricted)";
    static constexpr std::u16string_view kTableSeparator = u" | texts ";

    mr::Ref<OndrelEngine::UI::CheckToggle> soundToggle;
    mr::Ref<OndrelEngine::UI::CheckToggle> loopToggle;
    mr::Ref<OndrelEngine::UI::CheckToggle> lowFrameRateToggle;
    mr::Ref<OndrelEngine::UI::TextGraphic> infoText;

    struct Statics
    {
        // The reduced frame rate: a bool preference (only a stored 1 reads as on), default off,
        // saved at once on every change.
        mr::Ref<ObservableValue<bool>> lowFrameRate;
        // Created on first use: each toggle's writer, and the frame-rate handler.
        mr::Ref<Switch> soundCallback;
        mr::Ref<Switch> loopCallback;
        mr::Ref<Switch> lowFrameRateCallback;
        mr::Ref<Switch> frameRateHandler;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().lowFrameRate = CreateLowFrameRatePreference(); }
    void ctor() { Base::ctor(); }

    // A notifying switch over the stored preference (as a new run reads it).
    static mr::Ref<ObservableValue<bool>> CreateLowFrameRatePreference();
    // The player's target frame rate: 30 when on, else 60.
    static void ApplyFrameRate(bool on);

    // Shows the stored switches on the toggles, binds the toggles and lets the frame rate follow
    // the switch.
    void OnEnable();
    // The frame rate stops following the switch; the toggles keep their bindings.
    void OnDisable();
    // Shown: the information line is rebuilt.
    void SetShown(bool shown) override;
    // The information line: the version, the preview and restricted suffixes, the texts' version.
    static mr::String BuildInfoLine();

    // The toggles' writers, and the preference's.
    static void WriteSound(bool on);
    static void WriteLoop(bool on);
    static void WriteLowFrameRate(bool on);
    static void StoreLowFrameRate(bool on);

private:
    void BindSwitch(mr::Ref<OndrelEngine::UI::CheckToggle> toggle, bool value, mr::Ref<Switch> callback, std::u16string_view name);
};
} // namespace Brelloq
