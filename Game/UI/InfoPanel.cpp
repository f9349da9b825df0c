/*
 * Handles an information panel with web links, a game services view and a confirmation dialog.
 * Links go through OpenUrl to the waiting screen. The game services path runs behind that screen
 * as well: it signs in first when needed and shows the client view once sign-in has succeeded.
 * These actions are bound to static functions, so their callbacks hold no reference to a panel.
 * ConfirmButton chooses by device between the dialog and a plain button click.
 */
#include "Game/UI/InfoPanel.h"

#include "Game/Localization/LocalizationManager.h"
#include "Game/Screens/MessageDialog.h"
#include "Game/Screens/WaitingScreen.h"
#include "Game/Services/CloudSyncController.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/SystemInfo.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"

namespace Brelloq
{
void InfoPanel::ctor()
{
    platformEntries = mr::Array<mr::Ref<PlatformVisibility>>::New(0);
    Base::ctor();
}

void InfoPanel::SetShown(bool shown)
{
    Base::SetShown(shown);
    if (!shown)
        return;
    // Worked out once per showing and passed to every live entry, so they all act on the same
    // answer. Being signed in is enough on any platform; kOpenPlatform needs no sign-in. Hiding
    // the panel leaves the entries untouched.
    const bool evaluate = CloudSyncController::GetCurrent()->IsSignedIn() || GameUtil::GetPlatform() == kOpenPlatform;
    const int32_t count = platformEntries ? platformEntries.get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
        if (mr::Ref<PlatformVisibility> entry = platformEntries.Data()[i]; IsLive(entry))
            entry->Refresh(evaluate);
}

void InfoPanel::OpenFirstLink()
{
    OpenUrl(TextOf(kFirstUrl));
}

void InfoPanel::OpenSecondLink()
{
    OpenUrl(TextOf(kSecondUrl));
}

void InfoPanel::OpenThirdLink()
{
    OpenUrl(TextOf(kThirdUrl));
}

void InfoPanel::OpenUrl(mr::String url)
{
    WaitingScreen::OpenLink(url, nullptr);
}

void InfoPanel::OpenGameServices()
{
    WaitingScreen::RunBehind(mr::New<System::Action<>>(mr::Bind<&InfoPanel::SignInAndShowGameServices>()), nullptr);
}

void InfoPanel::SignInAndShowGameServices()
{
    mr::Ref<CloudBackend> backend = CloudSyncController::GetCurrent();
    if (backend->IsSignedIn())
    {
        ShowGameServicesUi();
        return;
    }
    // The result arrives through OnSignedIn, so nothing may be shown right after this call. A
    // failed sign-in ends there without a view or a message.
    backend->SignIn(mr::New<System::Action<bool>>(mr::Bind<&InfoPanel::OnSignedIn>()));
}

void InfoPanel::OnSignedIn(bool success)
{
    if (success)
        ShowGameServicesUi();
}

void InfoPanel::ShowGameServicesUi()
{
    CloudSyncController::GetCurrent()->ShowClientView();
}

void InfoPanel::AskConfirmation()
{
    MessageDialog::Options options = MessageDialog::Options::New(2);
    options[0] = mr::New<DialogOption>(LocalizationManager::GetText(TextOf(kConfirmYesKey), -1),
        mr::New<System::Action<>>(mr::Bind<&InfoPanel::OpenConfirmedPage>()));
    // The second option carries a null action, so declining starts nothing from here.
    options[1] = mr::New<DialogOption>(LocalizationManager::GetText(TextOf(kConfirmNoKey), -1), mr::Ref<System::Action<>>());
    MessageDialog::ShowClosable(LocalizationManager::GetText(TextOf(kConfirmMessageKey), -1), options);
}

void InfoPanel::OpenConfirmedPage()
{
    OpenUrl(TextOf(kFirstUrl));
}

void ConfirmButton::Press()
{
    // The editor counts as a non-desktop device even when it runs on one, so the dialog can be
    // tried there. In a desktop build the press is passed on to the click handlers of button
    // instead.
    if (OndrelEngine::SystemInfo::get_deviceType() != PlatformVisibility::kDesktopDeviceType || OndrelEngine::Application::get_isEditor())
    {
        // The dialog is asked for only while a panel exists, although AskConfirmation itself needs
        // no instance.
        if (InfoPanel::LockedSingletonInstance())
            InfoPanel::AskConfirmation();
        return;
    }
    if (!IsLive(button))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ConfirmButton: no button to click"_ms), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    button->get_onClick()->Invoke();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::InfoPanel, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "InfoPanel");
    MR_FIELD(c, platformEntries, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, SetShown, mr::Public).Virtual();
    MR_METHOD(c, OpenFirstLink, mr::Public);
    MR_METHOD(c, OpenSecondLink, mr::Public);
    MR_METHOD(c, OpenThirdLink, mr::Public);
    MR_STATIC_METHOD(c, OpenUrl, mr::Public);
    MR_STATIC_METHOD(c, OpenGameServices, mr::Public);
    MR_STATIC_METHOD(c, SignInAndShowGameServices, mr::Public);
    MR_STATIC_METHOD(c, OnSignedIn, mr::Public);
    MR_STATIC_METHOD(c, ShowGameServicesUi, mr::Public);
    MR_STATIC_METHOD(c, AskConfirmation, mr::Public);
    MR_STATIC_METHOD(c, OpenConfirmedPage, mr::Public);
}

MR_DESCRIBE(Brelloq::ConfirmButton, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ConfirmButton");
    MR_FIELD(c, button, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Press, mr::Public);
}
