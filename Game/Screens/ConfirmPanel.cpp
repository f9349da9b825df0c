/*
 * Builds the two-option confirmation request and hands it to the shared MessageDialog, whose first
 * option leads back to OnConfirmed.
 */
#include "Game/Screens/ConfirmPanel.h"

#include "Game/Localization/LocalizationManager.h"
#include "Game/Screens/MessageDialog.h"

namespace Brelloq
{
void ConfirmPanel::ShowConfirm()
{
    Statics& statics = S();
    // OnConfirmed is static and captures no panel, so one delegate can serve each later call.
    if (!statics.confirmCallback)
        statics.confirmCallback = mr::New<System::Action<>>(mr::Bind<&ConfirmPanel::OnConfirmed>());
    MessageDialog::Options options = MessageDialog::Options::New(2);
    options[0] = mr::New<DialogOption>(LocalizationManager::GetText(TextOf(kConfirmKey), -1), statics.confirmCallback);
    options[1] = mr::New<DialogOption>(LocalizationManager::GetText(TextOf(kCancelKey), -1), mr::Ref<System::Action<>>());
    MessageDialog::Post(LocalizationManager::GetText(TextOf(kMessageKey), -1), false, options);
}

void ConfirmPanel::OnConfirmed()
{
    // The answer comes later than the question, and the panel may be gone by then; in that case
    // there is nothing to close.
    if (SingletonExists())
        Close();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ConfirmPanel, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ConfirmPanel");
    MR_STATIC_FIELD(c, confirmCallback, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, ShowConfirm, mr::Public);
    MR_METHOD(c, OnConfirmClicked, mr::Public);
    MR_STATIC_METHOD(c, OnConfirmed, mr::Public);
}
