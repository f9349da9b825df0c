// The message dialog over a dialog built in code with three option buttons: the queue of requests
// that come while it is on top, how many options fit and when back closes it, the listeners each
// button gets (click cue, closing, callback, in order; the old ones gone), labels missing, and a
// scene without a dialog.
#include "Game/Audio/AudioCueManager.h"
#include "Tests/Game/Screens/ScreenTestSupport.h"

namespace
{
using Brelloq::AudioCueManager;
using Brelloq::MessageDialog;
using Brelloq::UiScreenManager;

// ShowMessage's single option carries the localized text of "dialog.ok".
class MessageDialogTest : public ScreenTestSupport::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        GameTestSupport::UseText(u"dialog.ok"_ms, u"OK"_ms);
    }
};

TEST_F(MessageDialogTest, ARequestWhileOnTopWaitsAndShowsHalfASecondAfterTheDialogCloses)
{
    Dialog();
    MessageDialog::ShowClosable(u"first"_ms, Options({"a", "b"}));
    MessageDialog::ShowClosable(u"second"_ms, Options({"c", "d"}));
    MessageDialog::ShowClosable(u"third"_ms, Options({"e"}));
    ASSERT_TRUE(DialogOnTop());
    EXPECT_EQ(ScreenTestSupport::Text(dialog->messageText), "first");
    EXPECT_EQ(ButtonRow(), "a b -");
    EXPECT_TRUE(dialog->Panel->closableByBack);
    EXPECT_EQ(dialog->pendingRequests->get_Count(), 2);
    EXPECT_EQ(CountLog("MessageDialog: request queued: MessageDialog Dialog"), 2);

    Click(1);
    EXPECT_FALSE(DialogOnTop());
    Wait(0.4f);
    EXPECT_FALSE(DialogOnTop());
    Wait(0.2f);
    ASSERT_TRUE(DialogOnTop());
    EXPECT_EQ(ScreenTestSupport::Text(dialog->messageText), "second");
    EXPECT_EQ(ButtonRow(), "c d -");
    EXPECT_FALSE(dialog->Panel->closableByBack); // posted closable, re-posted not

    // So the back input leaves it open; a choice closes it. The third, one option, is closable by
    // back whatever it was posted with.
    UiScreenManager::Back();
    EXPECT_TRUE(DialogOnTop());
    Click(0);
    EXPECT_FALSE(DialogOnTop());
    Wait(0.6f);
    ASSERT_TRUE(DialogOnTop());
    EXPECT_EQ(ButtonRow(), "e - -");
    EXPECT_TRUE(dialog->Panel->closableByBack);
    EXPECT_EQ(dialog->pendingRequests->get_Count(), 0);
    UiScreenManager::Back();
    EXPECT_FALSE(DialogOnTop());
}

TEST_F(MessageDialogTest, HowManyOptionsFitAndWhenBackClosesTheDialog)
{
    Dialog();
    const struct
    {
        int options;
        bool closable;
        bool shown;
        bool closableByBack;
        const char* row;
    } rows[] = {
        {0, false, true, false, "- - -"},
        {0, true, true, true, "- - -"},
        {1, false, true, true, "1 - -"},
        {1, true, true, true, "1 - -"},
        {3, false, true, false, "1 2 3"},
        {4, true, false, false, "-"}, // refused: the dialog stays as it was
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.options) + (row.closable ? " closable" : ""));
        std::vector<const char*> labelTexts{"1", "2", "3", "4"};
        labelTexts.resize(static_cast<size_t>(row.options));
        harness.Log().Clear();
        const std::string before = ButtonRow();
        MessageDialog::Post(u"message"_ms, row.closable, Options(labelTexts));
        EXPECT_EQ(DialogOnTop(), row.shown);
        if (!row.shown)
        {
            EXPECT_EQ(ButtonRow(), before);
            EXPECT_EQ(CountLog("MessageDialog: 4 options do not fit on 3 buttons; the request is dropped"), 1);
            continue;
        }
        EXPECT_EQ(ButtonRow(), row.row);
        EXPECT_EQ(dialog->Panel->closableByBack, row.closableByBack);
        EXPECT_EQ(CountLogOfType(LogType_Error), 0);
        UiScreenManager::Close(dialog->Panel);
    }
}

TEST_F(MessageDialogTest, EachButtonPlaysTheCueThenClosesThenRunsItsCallbackAndOldCallbacksGo)
{
    Dialog();
    std::vector<std::string> seen;
    auto observer = [this, &seen](const char* name) {
        return mr::New<System::Action<>>(mr::FromLambda([this, &seen, name]() {
            seen.push_back(std::string(name) + " cues " + std::to_string(AudioCueManager::S().cueRequests) + (DialogOnTop() ? " open" : " closed"));
        }));
    };
    MessageDialog::Show(u"one"_ms, Options({"a", "b"}, {observer("old a"), observer("old b")}));
    // Before the dialog binds its listeners, the click cue and the closing listener are made once.
    mr::Ref<OndrelEngine::Events::CallList> calls = buttons[0]->get_onClick()->calls->m_RuntimeCalls;
    ASSERT_EQ(calls->get_Count(), 3);
    mr::Ref<OndrelEngine::Events::ActionDelegate> cue = MessageDialog::S().clickCue;
    mr::Ref<OndrelEngine::Events::ActionDelegate> close = MessageDialog::S().closeListener;
    EXPECT_TRUE(calls->get_Item(0)->Find(cue->get_Target(), cue->get_Method()));
    EXPECT_TRUE(calls->get_Item(1)->Find(close->get_Target(), close->get_Method()));
    EXPECT_FALSE(calls->get_Item(2)->Find(close->get_Target(), close->get_Method()));
    UiScreenManager::Close(dialog->Panel);

    const int32_t cuesBefore = AudioCueManager::S().cueRequests;
    MessageDialog::Show(u"two"_ms, Options({"x", "y"}, {observer("new x")}));
    EXPECT_EQ(buttons[1]->get_onClick()->calls->m_RuntimeCalls->get_Count(), 2); // no callback, no third listener
    Click(0);
    EXPECT_EQ(seen, std::vector<std::string>{"new x cues " + std::to_string(cuesBefore + 1) + " closed"});
}

TEST_F(MessageDialogTest, ACallbackThatThrowsStillLeavesTheDialogClosed)
{
    Dialog();
    mr::Ref<System::Action<>> throwing = mr::New<System::Action<>>(mr::FromLambda([]() { mr::Throw<System::InvalidOperationException>(u"broken"_ms); }));
    MessageDialog::Show(u"message"_ms, Options({"a"}, {throwing}));
    ASSERT_TRUE(DialogOnTop());
    bool thrown = false;
    try
    {
        Click(0);
    }
    catch (...)
    {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_FALSE(DialogOnTop());
    EXPECT_EQ(ButtonRow(), "a - -"); // hidden only by the next request
}

TEST_F(MessageDialogTest, MissingLabelsAndTextsAreLoggedAndTheOptionsStillWork)
{
    Dialog(3, 1); // only the first button has a label
    int chosen = 0;
    mr::Ref<System::Action<>> count = mr::New<System::Action<>>(mr::FromLambda([&chosen]() { ++chosen; }));
    MessageDialog::Show(mr::String(), Options({"a", nullptr}, {count, count}));
    EXPECT_EQ(ScreenTestSupport::Text(dialog->messageText), "");
    EXPECT_EQ(CountLog("MessageDialog: a request without a message shows an empty text"), 1);
    EXPECT_EQ(CountLog("MessageDialog: an option without a label shows an empty text"), 1);
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    bool named = false; // the error names the button by its path
    for (const auto& entry : harness.Log().Entries())
        named = named || (entry.message.find("MessageDialog: the button has no label text: ") == 0 && entry.message.find("Button1") != std::string::npos);
    EXPECT_TRUE(named);
    Click(1);
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(DialogOnTop());
}

TEST_F(MessageDialogTest, WithoutAContainerTheDialogIsInertAfterOneError)
{
    Dialog(0, 0, false);
    EXPECT_EQ(CountLog("MessageDialog: no button container; the dialog cannot show options"), 1);
    MessageDialog::ShowMessage(u"hello"_ms);
    EXPECT_FALSE(DialogOnTop());
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
}

TEST_F(MessageDialogTest, WithoutADialogARequestIsOneDebugLine)
{
    harness.Log().Clear();
    MessageDialog::ShowMessage(u"hello"_ms);
    ASSERT_EQ(harness.Log().Entries().size(), 1u);
    EXPECT_EQ(harness.Log().Entries()[0].message, "MessageDialog: no dialog in the scene; the message is not shown");
    EXPECT_EQ(harness.Log().Entries()[0].type, LogType_Log);
}

TEST_F(MessageDialogTest, TheTestDialogsQueueFourOfFiveAndLogTheirChoice)
{
    Dialog();
    MessageDialog::ShowTestDialogs();
    EXPECT_EQ(ScreenTestSupport::Text(dialog->messageText), "Test dialog 0");
    EXPECT_EQ(ButtonRow(), "Yes No Later");
    EXPECT_EQ(dialog->pendingRequests->get_Count(), 4);
    Click(2);
    EXPECT_EQ(CountLog("MessageDialog: test option chosen: Later"), 1);
    Wait(0.6f);
    EXPECT_EQ(ScreenTestSupport::Text(dialog->messageText), "Test dialog 1");
    // ShowMessage's single option carries the localized OK text.
    UiScreenManager::Close(dialog->Panel);
    dialog->pendingRequests->Clear();
    MessageDialog::ShowMessage(u"note"_ms);
    EXPECT_EQ(ButtonRow(), "OK - -");
}
} // namespace
