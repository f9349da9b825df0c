// The text input panel over a scripted submission service: the same text twice (one submission),
// a long invalid paste (a bounded status), a trimmed valid paste, the locked form while the
// submission runs and unlocked after it fails, a reopened panel after a failure, and pastes from
// the clipboard (an empty clipboard is an empty paste).
#include <string>
#include <vector>

#include "Game/Localization/LocalizationManager.h"
#include "Game/Platform/ClipboardBridge.h"
#include "Game/UI/TextInputPanel.h"
#include "Platform/UIKit/UIPasteboard.h"
#include "Tests/Game/Services/ServicesTestSupport.h"
#include "Tests/Game/Util/UtilTestSupport.h"
#include "Tests/Support/Managed/GameFixture/ServicesFixture.h"

namespace
{
using namespace Brelloq;
using ServicesTestSupport::ServicesTest;
using ScriptingTestHarness::FakeInternalCall;

using GameFixture::ScriptedSubmission;

// Drives a text input panel against a scripted submission service, so each test decides when and
// how a submission ends by calling Answer. Between Submit or OnPasted and that answer the
// submission is pending, which is the window in which the busy object and the form lock are
// checked. The lock is observed through a log that the faked set_interactable call appends to.
// Each localized message is its own key in angle brackets, so a status assertion names the message
// that was chosen.
class TextInputPanelTest : public ServicesTest
{
protected:
    // Static because the fake's callback is a captureless lambda turned into a function pointer
    // and cannot reach the fixture object. It therefore outlives a test and has to be cleared in
    // Build.
    static inline std::vector<std::string> s_Interactable;
    FakeInternalCall interactable{"OndrelEngine.CanvasGroup::set_interactable",
        +[](mr::Ref<OndrelEngine::CanvasGroup>, bool value) { s_Interactable.push_back(value ? "on" : "off"); }};

    UtilTestSupport::StandIns standIns;

    void SetUp() override
    {
        ServicesTest::SetUp();
        // A managed exception becomes a readable failure with its message and class. FAIL is fatal
        // in SetUp, so googletest skips the test body instead of running it on a half-built panel.
        try
        {
            Build();
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            FAIL() << e.Get()->get_Message().ToUtf8() << " " << e.Get()->GetClass()->m_Name;
        }
    }
    void Build()
    {
        s_Interactable.clear();
        // The general pasteboard is shared by the whole process, so it is emptied before and after
        // each test.
        UIPasteboard::GeneralPasteboard()->Clear();
        for (const char* key : {"input.alreadySubmitted", "input.invalid", "input.empty", "input.rejected"})
            GameTestSupport::UseText(mr::String::FromUtf8(key), mr::String::FromUtf8((std::string("<") + key + ">").c_str()));
        GameObject& object = harness.NewGameObject("Input");
        wrapper = GameTestSupport::Wrap<OndrelEngine::GameObject>(object);
        wrapper->AddComponent(mr::TypeOf<UiScreenManager>());
        panel = mr::Cast<TextInputPanel>(mr::Ref<mr::Object>(wrapper->AddComponent(mr::TypeOf<TextInputPanel>())));
        mr::Ref<OndrelEngine::GameObject> status = mr::New<OndrelEngine::GameObject>(u"Status"_ms);
        panel->statusText = mr::Cast<OndrelEngine::UI::TextGraphic>(mr::Ref<mr::Object>(status->AddComponent(mr::TypeOf<OndrelEngine::UI::TextGraphic>())));
        // A stand-in group: its interactable switch is answered by the fake above.
        panel->formGroup = standIns.Make<OndrelEngine::CanvasGroup>();
        panel->busyPanel = mr::New<OndrelEngine::GameObject>(u"Busy"_ms);
        panel->busyPanel->SetActive(false);
        service = mr::New<ScriptedSubmission>();
        panel->submission = service;
    }
    void TearDown() override
    {
        UIPasteboard::GeneralPasteboard()->Clear();
        LocalizationManager::set_Table(nullptr);
        ServicesTest::TearDown();
    }
    std::vector<std::string> Submitted()
    {
        std::vector<std::string> texts;
        for (mr::String text : mr::Foreach(service->submitted))
            texts.push_back(text.ToUtf8());
        return texts;
    }
    // A null text reads as an empty string, so tests can compare with "" in both cases.
    std::string Status() { return panel->statusText->get_Text() ? panel->statusText->get_Text().ToUtf8() : std::string(); }

    mr::Ref<OndrelEngine::GameObject> wrapper;
    mr::Ref<TextInputPanel> panel;
    mr::Ref<ScriptedSubmission> service;
};

TEST_F(TextInputPanelTest, TheSameTextTwiceIsSubmittedOnce)
{
    panel->Submit(u"wren@harbour.example"_ms);
    // A single "off" means the form is still locked: the service has not answered yet.
    EXPECT_EQ(s_Interactable, std::vector<std::string>{"off"});
    EXPECT_TRUE(panel->busyPanel->get_activeSelf());
    // An empty answer means success, after which the same text counts as already submitted.
    service->Answer("");
    EXPECT_FALSE(panel->busyPanel->get_activeSelf());
    panel->Submit(u"wren@harbour.example"_ms);
    EXPECT_EQ(Submitted(), std::vector<std::string>{"wren@harbour.example"});
    // The table entry ends at the bracket, so the full stop is added outside it.
    EXPECT_EQ(Status(), "<input.alreadySubmitted>.");
    // Neither an empty nor a null text reaches the service, so the count stays at 1.
    panel->Submit(u""_ms);
    panel->Submit(nullptr);
    EXPECT_EQ(service->submitted->get_Count(), 1);
}

TEST_F(TextInputPanelTest, PastesAreTrimmedAndLongRejectedOnesBounded)
{
    // A rejected paste is echoed without its spaces, control characters and brackets, and cut
    // short: "this is not an address..." becomes the 16 characters "thisisnotanaddre".
    const struct
    {
        const char* paste;
        const char* status;
        std::vector<std::string> submitted;
    } rows[] = {
        {"  wren@harbour.example \n", "", {"wren@harbour.example"}},
        {"this is not an address at all, not once", "<input.rejected>: thisisnotanaddre", {}},
        {"   \t ", "<input.empty>", {}},
        {"\x01\x02\x03<script>", "<input.rejected>: script", {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.paste);
        // All rows share one panel, so the submissions and the status of the row before are wiped
        // first.
        service->submitted->Clear();
        panel->SetStatus(u""_ms);
        panel->OnPasted(mr::String::FromUtf8(row.paste));
        EXPECT_EQ(Status(), row.status);
        // The prefix has 18 characters, so the limit is 38; the longest row reaches 34.
        EXPECT_LE(Status().size(), std::string("<input.rejected>: ").size() + 20);
        EXPECT_EQ(Submitted(), row.submitted);
        // Only the valid paste leaves a submission pending. Answering it with a failure ends it
        // before the next row.
        if (service->pending)
            service->Answer("busy");
    }
    // Directly submitted text gets the plain invalid message, without the echo that a paste gets.
    panel->Submit(u"not-an-address"_ms);
    EXPECT_EQ(Status(), "<input.invalid>");
}

TEST_F(TextInputPanelTest, AFailureUnlocksTheFormAndReopeningClearsIt)
{
    panel->Submit(u"ash@harbour.example"_ms);
    EXPECT_EQ(s_Interactable, std::vector<std::string>{"off"});
    service->Answer("The service is away");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(s_Interactable, (std::vector<std::string>{"off", "on"}));
    EXPECT_EQ(Status(), "The service is away");
    EXPECT_FALSE(panel->busyPanel->get_activeSelf());
    EXPECT_EQ(TextInputPanel::LastSubmitted().ToUtf8(), "") << "a failed text may be sent again";
    panel->Show(true);
    EXPECT_EQ(Status(), "");
    panel->Submit(u"ash@harbour.example"_ms);
    EXPECT_EQ(service->submitted->get_Count(), 2);
}

TEST_F(TextInputPanelTest, APasteFromTheClipboardGoesThroughThePasteRules)
{
    panel->PasteFromClipboard();
    EXPECT_EQ(Status(), "<input.empty>") << "an empty clipboard is an empty paste, not a failure";
    EXPECT_EQ(service->submitted->get_Count(), 0);

    ClipboardBridge::SetText(u"this is not an address at all, not once"_ms);
    panel->PasteFromClipboard();
    EXPECT_EQ(Status(), "<input.rejected>: thisisnotanaddre");

    ClipboardBridge::SetText(u"\twren@harbour.example  "_ms);
    panel->PasteFromClipboard();
    EXPECT_EQ(Submitted(), std::vector<std::string>{"wren@harbour.example"});
    // One "off" in the whole log shows that the empty and the rejected paste never locked the
    // form.
    EXPECT_EQ(s_Interactable, std::vector<std::string>{"off"});
}
} // namespace
