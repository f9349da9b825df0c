// InfoPanel: the menu's information screen. It opens the game's fixed web pages (and any other
// link) behind the waiting screen, signs the player in to the platform's game service and shows
// that service's own screens, and re-evaluates its platform-dependent entries each time it is
// shown. Its class-wide confirmation dialog also serves ConfirmButton. Main thread.
#pragma once

#include <string_view>

#include "Game/Behaviours/PlatformVisibility.h"
#include "Game/UI/ScreenPanel.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"

namespace Brelloq
{
class InfoPanel : public ScreenPanel<InfoPanel>
{
    MR_CLASS(InfoPanel, ScreenPanel<InfoPanel>)
public:
    static constexpr std::u16string_view kFirstUrl = u"https://brelloq.example.com/";
    static constexpr std::u16string_view kSecondUrl = u"https://brelloq.example.com/privacy";
    static constexpr std::u16string_view kThirdUrl = u"https://brelloq.example.com/credits";
    static constexpr std::u16string_view kConfirmMessageKey = u"info.confirm.message";
    static constexpr std::u16string_view kConfirmYesKey = u"info.confirm.yes";
    static constexpr std::u16string_view kConfirmNoKey = u"info.confirm.no";
    // The platform value on which the entries are shown without a signed-in player.
    static constexpr int32_t kOpenPlatform = 11;

    mr::Array<mr::Ref<PlatformVisibility>> platformEntries;

    void ctor();

    void SetShown(bool shown) override;
    void OpenFirstLink();
    void OpenSecondLink();
    void OpenThirdLink();
    static void OpenUrl(mr::String url);
    static void OpenGameServices();
    static void SignInAndShowGameServices();
    static void OnSignedIn(bool success);
    static void ShowGameServicesUi();
    static void AskConfirmation();
    // The confirmed action of the dialog's first option: the game's first fixed page.
    static void OpenConfirmedPage();
};

// A button that asks for confirmation (the info panel's dialog) on phones and tablets and in the
// editor, and acts at once on a desktop player.
class ConfirmButton : public ScreenPanel<ConfirmButton>
{
    MR_CLASS(ConfirmButton, ScreenPanel<ConfirmButton>)
public:
    mr::Ref<OndrelEngine::UI::PushButton> button;

    void ctor() { Base::ctor(); }
    void Press();
};
} // namespace Brelloq
