/*
 * Hooks a version check to the scene-ready event and leads from it to the dialog. Register
 * subscribes CheckForUpdate, which parses both version texts and hands Show to
 * Task::CallWhenOnline. Show sets the shown flag, and from then on CheckForUpdate returns at once.
 * Both delegates are made on first need and kept in the statics for reuse.
 */
#include "Game/UI/UpdatePrompt.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Config/GameConfig.h"
#include "Game/Localization/LocalizationManager.h"
#include "Game/Progress/ProgressRecord.h"
#include "Game/Screens/MessageDialog.h"
#include "Game/Services/PlatformServices.h"
#include "Game/Tasks/Task.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Corlib/Version.h"

namespace Brelloq
{
void UpdatePrompt::Register()
{
    Statics& s = S();
    if (!s.sceneReadyHandler)
        s.sceneReadyHandler = mr::New<System::Action<>>(mr::Bind<&UpdatePrompt::CheckForUpdate>());
    // Without a flow manager nothing is subscribed and nothing is logged.
    if (mr::Ref<AppFlowManager> flow = AppFlowManager::LockedSingletonInstance())
        flow->add_SceneReady(s.sceneReadyHandler);
}

void UpdatePrompt::CheckForUpdate()
{
    Statics& s = S();
    mr::Ref<ProgressRecord> record = ProgressRecord::get_Current();
    mr::Ref<VersionInfo> info = record ? record->versionInfo : mr::Ref<VersionInfo>();
    if (s.shown || !info || !info->GetLatestVersion())
        return;
    // Leaves shown untouched, so the next scene-ready event tries again.
    if (!MessageDialog::SingletonExists())
        return;
    mr::String local = GameConfig::GetVersionText();
    mr::String remote = info->GetLatestVersion();
    mr::Ref<System::Version> localVersion;
    mr::Ref<System::Version> remoteVersion;
    if (GameUtil::TryParseVersion(local, localVersion) && GameUtil::TryParseVersion(remote, remoteVersion))
    {
        // Compares number by number, not as text: app 1.9.0 is below latest 1.10.0 and gets the
        // prompt, while equal versions or a newer app get none.
        if (System::Version::op_LessThan(localVersion, remoteVersion))
        {
            if (!s.showCallback)
                s.showCallback = mr::New<System::Action<>>(mr::Bind<&UpdatePrompt::Show>());
            Task::CallWhenOnline(s.showCallback, kShowDelay);
        }
        return;
    }
    // Reached when either text fails to parse. Nothing is scheduled and shown stays false, so the
    // error comes again on later scene-ready events while the texts stay unreadable.
    mr::Array<mr::String> pieces = mr::Array<mr::String>::New(5);
    pieces[0] = u"UpdatePrompt: the versions cannot be compared: app \""_ms;
    pieces[1] = local ? local : u"(none)"_ms;
    pieces[2] = u"\", latest \""_ms;
    pieces[3] = remote;
    pieces[4] = u"\""_ms;
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(pieces)));
}

void UpdatePrompt::Show()
{
    S().shown = true;
    mr::String message = LocalizationManager::GetText(TextOf(kMessageKey), -1);
    MessageDialog::Options options = MessageDialog::Options::New(2);
    // The null action means that choosing "later" runs no code of this class.
    options[0] = mr::New<DialogOption>(LocalizationManager::GetText(TextOf(kLaterKey), -1), mr::Ref<System::Action<>>());
    mr::Ref<IPlatformServices> services = PlatformServices::get_Instance();
    options[1] = mr::New<DialogOption>(LocalizationManager::GetText(TextOf(kUpdateKey), -1),
        mr::New<System::Action<>>(mr::FromLambda([services]() { services->OpenStorePage(); })));
    MessageDialog::Show(message, options);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::UpdatePrompt, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "UpdatePrompt");
    MR_STATIC_FIELD(c, shown, mr::Private);
    MR_STATIC_FIELD(c, sceneReadyHandler, mr::Private);
    MR_STATIC_FIELD(c, showCallback, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Register, mr::Public);
    MR_STATIC_METHOD(c, CheckForUpdate, mr::Public);
    MR_STATIC_METHOD(c, Show, mr::Public);
}
