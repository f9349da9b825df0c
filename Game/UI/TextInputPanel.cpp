#include "Game/UI/TextInputPanel.h"

#include "Game/Localization/LocalizationManager.h"
#include "Game/Platform/ClipboardBridge.h"
#include "Game/Prefs/PrefsUtil.h"
#include "Game/Screens/MessageDialog.h"
#include "Game/Services/AppServiceRoot.h"
#include "Game/Tasks/Task.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
namespace
{
mr::String Localised(std::u16string_view key)
{
    return LocalizationManager::GetText(TextOf(key), -1);
}
} // namespace

void TextInputPanel::Awake()
{
    Base::Awake();
    if (!IsLive(inputField))
        return;
    mr::Ref<TextInputPanel> self(this);
    inputField->get_onSubmit()->AddListener(mr::New<System::Action<mr::String>>(mr::FromLambda([self](mr::String text) {
        if (IsLive(self))
            self->Submit(text);
    })));
}

mr::Ref<SubmissionService> TextInputPanel::Service()
{
    if (!submission)
        submission = mr::New<SubmissionService>();
    return submission;
}

mr::String TextInputPanel::LastSubmitted()
{
    return PrefsUtil::GetString(TextOf(kSubmittedKey), mr::String::Empty());
}

void TextInputPanel::SetShown(bool shown)
{
    Base::SetShown(shown);
    if (!shown)
        return;
    ClearStatus();
    ClearInput();
    mr::Ref<TextInputPanel> self(this);
    Task::Create(mr::New<System::Action<>>(mr::FromLambda([self] {
        if (IsLive(self))
            self->FocusInput();
    })), false, 0.0f);
}

void TextInputPanel::ClearInput()
{
    if (IsLive(inputField))
        inputField->set_textValue(mr::String::Empty());
}

void TextInputPanel::SetStatus(mr::String text)
{
    if (IsLive(statusText))
        statusText->set_Text(text);
}

void TextInputPanel::FocusInput()
{
    if (IsLive(inputField))
        inputField->SelectEverything();
}

void TextInputPanel::Submit(mr::String text)
{
    if (mr::String::IsNullOrEmpty(text))
        return;
    if (text == LastSubmitted())
    {
        SetStatus(mr::String::Concat(Localised(kAlreadySubmittedText), TextOf(kAlreadySubmittedTail)));
        return;
    }
    mr::Ref<SubmissionService> service = Service();
    if (!service->IsValid(text))
    {
        SetStatus(Localised(kInvalidText));
        return;
    }
    ClearStatus();
    OndrelEngine::Debug::Log(mr::String::Concat(TextOf(kSubmitLog), text));
    if (IsLive(inputField))
        inputField->set_textValue(text);
    if (IsLive(formGroup))
        formGroup->set_interactable(false);
    if (IsLive(busyPanel))
        busyPanel->SetActive(true);
    mr::Ref<TextInputPanel> self(this);
    service->Submit(text, mr::New<System::Action<mr::String>>(mr::FromLambda([self, text](mr::String error) {
        if (!IsLive(self))
            return;
        if (mr::String::IsNullOrEmpty(error))
            PrefsUtil::SetString(TextOf(kSubmittedKey), text, true);
        self->OnSubmitted(error);
    })));
}

void TextInputPanel::PasteFromClipboard()
{
    ClipboardBridge::GetText(mr::New<ClipboardBridge::TextCallback>(mr::Bind<&TextInputPanel::OnPasted>(mr::Ref<TextInputPanel>(this))));
}

void TextInputPanel::OnPasted(mr::String text)
{
    if (!text)
        text = mr::String::Empty();
    mr::String trimmed = text.Trim();
    if (Service()->IsValid(trimmed))
    {
        Submit(trimmed);
        return;
    }
    if (trimmed.get_Length() == 0)
    {
        SetStatus(Localised(kEmptyText));
        return;
    }
    mr::String shown = text.get_Length() > kRejectedShown ? text.Substring(0, kRejectedShown) : text;
    SetStatus(mr::String::Concat(Localised(kRejectedText), TextOf(kRejectedSeparator), Service()->Clean(shown)));
}

void TextInputPanel::OnSubmitted(mr::String error)
{
    if (IsLive(busyPanel))
        busyPanel->SetActive(false);
    if (mr::String::IsNullOrEmpty(error))
    {
        if (!Service()->keepFormLocked)
            Task::Create(mr::New<System::Action<>>(mr::FromLambda([] { ShowThanks(); })), false, 0.0f);
        Close();
        return;
    }
    if (IsLive(formGroup))
        formGroup->set_interactable(true);
    SetStatus(error);
}

void TextInputPanel::ShowThanks()
{
    mr::String id = AppServiceRoot::get_Settings()->identity->deviceIdCache->GetId();
    MessageDialog::ShowMessage(mr::String::Format(Localised(kThanksText), id));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TextInputPanel, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TextInputPanel");
    MR_FIELD(c, busyPanel, mr::Public);
    MR_FIELD(c, statusText, mr::Public);
    MR_FIELD(c, inputField, mr::Public);
    MR_FIELD(c, formGroup, mr::Public);
    MR_FIELD(c, submission, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, SetShown, mr::Public).Virtual();
    MR_METHOD(c, Show, mr::Public);
    MR_METHOD(c, ClearStatus, mr::Public);
    MR_METHOD(c, ClearInput, mr::Public);
    MR_METHOD(c, SetStatus, mr::Public);
    MR_METHOD(c, FocusInput, mr::Public);
    MR_METHOD(c, PasteFromClipboard, mr::Public);
    MR_METHOD(c, OnPasted, mr::Public);
    MR_METHOD(c, Submit, mr::Public);
    MR_METHOD(c, OnSubmitted, mr::Public);
    MR_STATIC_METHOD(c, ShowThanks, mr::Public);
    MR_METHOD(c, Service, mr::Public);
    MR_STATIC_METHOD(c, LastSubmitted, mr::Public);
}
