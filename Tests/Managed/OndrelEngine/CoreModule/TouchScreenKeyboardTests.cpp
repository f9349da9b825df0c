// TouchScreenKeyboard through the script harness over a recording shell keyboard: the request the
// shell receives, the answers before and after Destroy, and the finaliser.
#include "Managed/OndrelEngine/CoreModule/TouchScreenKeyboard.h"
#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace
{
using namespace ObjectModelTestSupport;
using OndrelEngine::TouchScreenKeyboard;
using OndrelEngine::TouchScreenKeyboardType;

// The shell keyboard the tests stand in for, and what it was asked.
struct FakeShellKeyboard
{
    // Only parameter requests, shows and hides are logged, in call order. Text and the hidden flag
    // are kept as plain state instead.
    std::vector<std::string> calls;
    std::string text = "typed";
    // This and the next two flags start true, so a false answer after Destroy must come from the
    // script object and not from the shell.
    bool active = true;
    bool ended = true;
    bool canceled = true;
    bool hidden = false;
};
// The shell callbacks capture nothing and reach the current test's keyboard through this pointer,
// so it must be set whenever one of them can run.
FakeShellKeyboard* g_Keyboard = nullptr;

class TouchScreenKeyboardTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        g_Keyboard = &m_Keyboard;
        m_SavedShell = GetShellInterface();
        // Starts as a copy, so entries not replaced below keep their earlier values.
        ShellInterface shell = m_SavedShell;
        shell.KeyboardSetParams = [](int type, int autocorrection, int multiline, int secure, int alert, const char* text,
                                      const char* placeholder) {
            // The type comes first, then four digits for autocorrection, multiline, secure and
            // alert: true, false, true, false is logged as 1010.
            g_Keyboard->calls.push_back("params " + std::to_string(type) + " " + std::to_string(autocorrection) + std::to_string(multiline) +
                                        std::to_string(secure) + std::to_string(alert) + " '" + text + "' '" + placeholder + "'");
            g_Keyboard->text = text;
        };
        shell.KeyboardShow = [] { g_Keyboard->calls.push_back("show"); };
        shell.KeyboardHide = [] { g_Keyboard->calls.push_back("hide"); };
        shell.KeyboardSetText = [](const char* text) { g_Keyboard->text = text; };
        // The pointer leads into the stored string, so it holds only until the text next changes.
        shell.KeyboardGetText = [] { return g_Keyboard->text.c_str(); };
        shell.KeyboardIsActive = [] { return g_Keyboard->active; };
        shell.KeyboardGetStatus = [] { return g_Keyboard->ended; };
        shell.KeyboardWasCanceled = [] { return g_Keyboard->canceled; };
        shell.KeyboardSetInputHidden = [](bool hidden) { g_Keyboard->hidden = hidden; };
        shell.KeyboardCanGetSelection = [] { return true; };
        shell.KeyboardGetSelection = [](int* location, int* length) {
            *location = 2;
            *length = 3;
        };
        SetShellInterface(shell);
    }
    // The saved shell goes back before the pointer is cleared, so the fake callbacks are no longer
    // installed once it is null.
    void TearDown() override
    {
        SetShellInterface(m_SavedShell);
        ResetPlayerEngineEntryPointsState();
        g_Keyboard = nullptr;
        ObjectModelTest::TearDown();
    }
    FakeShellKeyboard m_Keyboard;
    ShellInterface m_SavedShell;
};

TEST_F(TouchScreenKeyboardTest, TheRequestReachesTheShellAndDestroyEndsTheObjectsAnswers)
{
    mr::Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::Open(mr::String::FromUtf8("hello"), TouchScreenKeyboardType::EmailAddress,
        true, false, true, false, mr::String::FromUtf8("name@host"));
    // The arguments left out arrive as 0, 0 and an empty placeholder, hence 0100. Both objects
    // share one shell keyboard, so the first one then reads this text, "short".
    TouchScreenKeyboard::Open(mr::String::FromUtf8("short"), TouchScreenKeyboardType::URL, false, true);
    // No "show" appears in the list, because Open only passes the parameters on and the show comes
    // later.
    EXPECT_EQ(m_Keyboard.calls, (std::vector<std::string>{"params 7 1010 'hello' 'name@host'", "params 3 0100 'short' ''"}));
    m_Keyboard.calls.clear();

    // Before Destroy every answer comes from the shell keyboard.
    EXPECT_EQ(keyboard->get_text().ToUtf8(), "short");
    keyboard->set_text(mr::String::FromUtf8("set"));
    EXPECT_EQ(m_Keyboard.text, "set");
    EXPECT_TRUE(keyboard->get_active());
    EXPECT_TRUE(keyboard->get_done());
    EXPECT_TRUE(keyboard->get_wasCanceled());
    // Unlike the show after Open, these reach the shell within the call, as the log shows.
    keyboard->set_active(false);
    keyboard->set_active(true);
    EXPECT_EQ(m_Keyboard.calls, (std::vector<std::string>{"hide", "show"}));
    TouchScreenKeyboard::set_hideInput(true);
    EXPECT_TRUE(m_Keyboard.hidden);

    // After Destroy (twice is harmless) the object reads empty and inactive and ignores setters.
    keyboard->Destroy();
    keyboard->Destroy();
    // The pointer is zero once the object is destroyed, and the second Destroy has left it so.
    EXPECT_EQ(keyboard->m_Ptr.m_Value, 0);
    // Emptied so that a show or hide caused by the setters below would stand out.
    m_Keyboard.calls.clear();
    EXPECT_EQ(keyboard->get_text().ToUtf8(), "");
    EXPECT_FALSE(keyboard->get_active());
    EXPECT_FALSE(keyboard->get_done());
    EXPECT_FALSE(keyboard->get_wasCanceled());
    keyboard->set_text(mr::String::FromUtf8("ignored"));
    keyboard->set_active(true);
    // The text is still the one set before Destroy, so "ignored" never reached the shell.
    EXPECT_EQ(m_Keyboard.text, "set");
    EXPECT_TRUE(m_Keyboard.calls.empty());
    // The selection calls ignore the object.
    EXPECT_TRUE(keyboard->get_canGetSelection());
    // The values are the fake shell's fixed answer, given although the object's own pointer is
    // zero.
    const OndrelEngine::RangeInt selection = keyboard->get_selection();
    EXPECT_EQ(selection.start, 2);
    EXPECT_EQ(selection.length, 3);
    EXPECT_TRUE(TouchScreenKeyboard::get_isSupported());
}

TEST_F(TouchScreenKeyboardTest, TheShowWaitsForTheDeferredDeliveryAndAKeyboardlessShellAnswersFalse)
{
    TouchScreenKeyboard::Open(mr::String::FromUtf8(""), TouchScreenKeyboardType::Default, false, false);
    EXPECT_EQ(m_Keyboard.calls.size(), 1u) << "shown at the next delivery, not inside the script call";

    // An empty interface has none of the fake callbacks, so the answers below are what scripts get
    // when the shell offers no keyboard.
    SetShellInterface(ShellInterface{});
    // The text is null here, yet the object is still made and reads back as an empty string.
    mr::Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::Open(nullptr, TouchScreenKeyboardType::Search, false, false, false);
    EXPECT_EQ(keyboard->get_text().ToUtf8(), "");
    EXPECT_FALSE(keyboard->get_active());
    EXPECT_FALSE(keyboard->get_canGetSelection());
    EXPECT_EQ(keyboard->get_selection().length, 0);
    // Ending the object has to work without any keyboard callbacks too.
    keyboard->Destroy();
}

TEST_F(TouchScreenKeyboardTest, TheFinaliserDestroysTheNativeRecord)
{
    mr::Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::Open(mr::String::FromUtf8("x"), TouchScreenKeyboardType::Default, false, false);
    // The pointer must be non-zero first, or the zero after finalising would prove nothing.
    ASSERT_NE(keyboard->m_Ptr.m_Value, 0);
    // Called directly, because the moment a collector would run it cannot be relied on in a test.
    keyboard->Finalize();
    EXPECT_EQ(keyboard->m_Ptr.m_Value, 0);
    // The shell still holds "x" from Open, so the empty answer comes from the finalised object.
    EXPECT_EQ(keyboard->get_text().ToUtf8(), "");
}
} // namespace
