/*
 * Turns a quick series of taps into a message dialog, then reads and answers that dialog by
 * itself. Update polls the tap detector that Start creates, and a completed series calls Answer.
 * Answer shows the message, logs what the dialog displays and invokes its first option, all within
 * one update.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Knocker.h"

#include <string>

#include "Game/Screens/MessageDialog.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::Demo
{
namespace
{
void KnockerLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

// Reads the object's own active flag, so an object under an inactive parent still counts as
// "shown".
const char* Shown(mr::Ref<OndrelEngine::GameObject> object)
{
    return object ? (object->get_activeSelf() ? "shown" : "hidden") : "missing";
}
} // namespace

void Knocker::Start()
{
    // Update polls this detector without a null check, so it has to be created here first.
    m_Detector = mr::New<Brelloq::TapSequenceDetector>(kTaps, kMaxGap);
}

void Knocker::Update()
{
    ++m_Updates;
    if (m_Updates == 2)
        KnockerLog(std::string("Knocker: the mobile lookout is ") + Shown(mobileLookout) + ", the desktop lookout " + Shown(desktopLookout));
    // Polled on every update; the series count rises only when the detector reports a complete
    // one.
    if (!m_Detector->Poll())
        return;
    ++m_Series;
    KnockerLog("Knocker: " + std::to_string(kTaps) + " quick taps at update " + std::to_string(m_Updates) + " (series " + std::to_string(m_Series) + ")");
    Answer();
}

void Knocker::Answer()
{
    Brelloq::MessageDialog::ShowMessage(mr::String::FromUtf8(("Who knocks? (" + std::to_string(m_Series) + ")").c_str()));
    // The dialog is read through its singleton, so without one there is nothing to inspect or
    // answer.
    if (!Brelloq::MessageDialog::SingletonExists())
        return;
    mr::Ref<Brelloq::MessageDialog> dialog = Brelloq::MessageDialog::LockedSingletonInstance();
    const bool open = Brelloq::UiScreenManager::IsTop(dialog->Panel);
    std::string shown;
    // Buttons and labels are parallel arrays sharing one index. If buttons 0 and 2 are active, the
    // labels at 0 and 2 are listed.
    for (int32_t i = 0; i < dialog->buttons.get_Length(); ++i)
        if (dialog->buttons[i]->get_gameObject()->get_activeSelf())
            shown += (shown.empty() ? "" : ", ") + dialog->buttonLabels[i]->get_Text().ToUtf8();
    KnockerLog("Knocker: the dialog is " + std::string(open ? "open" : "closed") + ", saying \"" + dialog->messageText->get_Text().ToUtf8() +
        "\" with the options " + shown + (dialog->Panel->closableByBack ? ", closable by back" : ""));
    // The state above is read before this call, since the option's listeners may close the dialog.
    // Checking the top of the stack again afterwards shows whether they did.
    dialog->buttons[0]->get_onClick()->Invoke();
    KnockerLog(std::string("Knocker: chose the first option; the dialog is ") + (Brelloq::UiScreenManager::IsTop(dialog->Panel) ? "open" : "closed"));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Knocker, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Knocker");
    MR_FIELD(c, mobileLookout, mr::Public);
    MR_FIELD(c, desktopLookout, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Series, mr::Private);
    MR_FIELD(c, m_Detector, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, Answer, mr::Private);
}
