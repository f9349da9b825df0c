// FeedbackConsole through real GUI passes on recording GUI natives: the window rectangles computed
// once at start, the corner button, the page walk, the focused-window background, the typed text
// within its limits (surrogate pairs never split), sending with its three prefixes, cancelling,
// and the screenshot: hidden form in the capture frame, a screen-sized RGB texture without mips,
// the thumbnail after it, and the replaced or reset screenshot destroyed.
#include <string>
#include <vector>

#include "Game/Analytics/FeedbackConsole.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Game/Analytics/AnalyticsBehaviourTestSupport.h"

namespace FeedbackConsoleTests
{
using namespace AnalyticsBehaviourTestSupport;
using Brelloq::FeedbackConsole;
using OE::Rect;

struct ScreenSize
{
    int32_t width = 1080;
    int32_t height = 1920;
};
ScreenSize g_Screen;
mr::Ref<OE::Texture2D> g_Seen; // the focused background a window was drawn with

std::string Text(const Rect& r)
{
    auto n = [](float v) { return std::to_string(static_cast<int>(v)); };
    return "(" + n(r.m_XMin) + ", " + n(r.m_YMin) + ", " + n(r.m_Width) + ", " + n(r.m_Height) + ")";
}

class FeedbackConsoleTest : public AnalyticsTest
{
protected:
    Fake width{"OndrelEngine.Screen::get_width", +[] { return g_Screen.width; }};
    Fake height{"OndrelEngine.Screen::get_height", +[] { return g_Screen.height; }};
    Fake defaultSkin{"OndrelEngine.GUIUtility::Internal_GetDefaultSkin", +[](int32_t) { return s_Skin; }};
    static inline mr::Ref<OE::GUISkin> s_Skin;
    RecordingGui gui;
    mr::Ref<FeedbackConsole> console;

    void SetUp() override
    {
        AnalyticsTest::SetUp();
        g_Screen = ScreenSize();
        s_Skin = MakeSkin();
        UseConfig()->feedbackIcon = mr::New<OE::Texture2D>(4, 4);
    }
    void TearDown() override
    {
        s_Skin = nullptr;
        console = nullptr;
        AnalyticsTest::TearDown();
    }

    // A console on its own object, started (its Start runs in the first frame).
    mr::Ref<FeedbackConsole> MakeConsole(bool showButton, bool screenshotOption)
    {
        GameObject& go = harness.NewGameObject("Console");
        MonoBehaviour* behaviour = harness.AddScript<FeedbackConsole>(go);
        behaviour->SetUseGUILayout(false); // one pass an event, so each pass's controls are one list
        console = GameTestSupport::Wrap<FeedbackConsole>(*behaviour);
        console->showButton = showButton;
        console->screenshotOption = screenshotOption;
        harness.Step(1.0f / 60.0f);
        return console;
    }

    // The controls of one layout pass.
    std::vector<Control> Draw()
    {
        g_Gui.controls.clear();
        Send(GUIInputEvent::kLayout);
        return g_Gui.controls;
    }
    void Click(const std::string& caption)
    {
        g_Gui.click = caption;
        Send(GUIInputEvent::kLayout);
        g_Gui.click.clear();
    }
    static bool Has(const std::vector<Control>& controls, const std::string& kind, const std::string& text)
    {
        for (const Control& c : controls)
            if (c.kind == kind && c.text == text)
                return true;
        return false;
    }
    static std::vector<std::string> Reports() { return Queued(); }
};

TEST_F(FeedbackConsoleTest, WindowsAreComputedOnceAtStartFromTheScreen)
{
    struct Row
    {
        bool screenshot;
        const char* chooser;
        const char* form;
    };
    for (const Row& row : {Row{true, "(340, 885, 400, 150)", "(340, 790, 400, 340)"}, Row{false, "(340, 885, 400, 150)", "(340, 810, 400, 300)"}})
    {
        SCOPED_TRACE(row.screenshot ? "with the screenshot option" : "without");
        g_Screen = ScreenSize();
        mr::Ref<FeedbackConsole> made = MakeConsole(false, row.screenshot);
        EXPECT_EQ(Text(made->chooserWindow), row.chooser);
        EXPECT_EQ(Text(made->feedbackWindow), row.form);
        EXPECT_EQ(Text(made->reportWindow), row.form);
        // A later screen or option change moves nothing.
        g_Screen = ScreenSize{640, 480};
        made->screenshotOption = !row.screenshot;
        harness.Step(1.0f / 60.0f);
        EXPECT_EQ(Text(made->chooserWindow), row.chooser);
        EXPECT_EQ(Text(made->feedbackWindow), row.form);
        harness.DestroyAllObjects();
    }
    // A screen without size still gives defined rectangles, and a capture of it is no texture.
    g_Screen = ScreenSize{0, 0};
    mr::Ref<FeedbackConsole> empty = MakeConsole(false, true);
    EXPECT_EQ(Text(empty->chooserWindow), "(-200, -75, 400, 150)");
    empty->OpenReportForm();
    Draw();
    harness.Step(1.0f / 60.0f);
    EXPECT_FALSE(empty->screenshot);
    EXPECT_FALSE(empty->captureRequested);
    EXPECT_EQ(CountLog("FeedbackConsole: the screen has no size; no screenshot is taken"), 1);
}

TEST_F(FeedbackConsoleTest, TheCornerButtonOpensTheChooserAndTheChooserTheForms)
{
    MakeConsole(false, false);
    EXPECT_TRUE(Draw().empty()) << "nothing on page 0 without the button";

    console->showButton = true;
    std::vector<Control> drawn = Draw();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, "button");
    EXPECT_EQ(Text(drawn[0].rect), "(1025, 1865, 50, 50)");

    Click("image");
    EXPECT_EQ(console->page, FeedbackConsole::kChooser);
    drawn = Draw();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].kind, "window");
    EXPECT_EQ(Text(drawn[0].rect), "(340, 885, 400, 150)");
    EXPECT_TRUE(Has(drawn, "button", "Feedback"));
    EXPECT_FALSE(Has(drawn, "button", "image")) << "the corner button shows on page 0 only";
    for (const Control& c : drawn)
        if (c.kind != "window")
            EXPECT_EQ(c.window, 0) << c.kind << " " << c.text;

    Click("Feedback");
    EXPECT_EQ(console->page, FeedbackConsole::kFeedbackForm);
    drawn = Draw();
    EXPECT_EQ(Text(drawn[0].rect), "(340, 810, 400, 300)");
    EXPECT_TRUE(Has(drawn, "label", "Tell us what you think"));
    Click("Cancel");
    EXPECT_EQ(console->page, FeedbackConsole::kClosed);

    Click("image");
    Click("Report a problem");
    EXPECT_EQ(console->page, FeedbackConsole::kReportForm);
    EXPECT_TRUE(Has(Draw(), "label", "Report a problem"));
}

TEST_F(FeedbackConsoleTest, AFocusedWindowIsDrawnWithTheNormalBackgroundForThePassOnly)
{
    mr::Ref<OE::Texture2D> normal = mr::New<OE::Texture2D>(2, 2);
    mr::Ref<OE::Texture2D> focused = mr::New<OE::Texture2D>(2, 2);
    s_Skin->get_window()->get_normalState()->set_backgroundTexture(normal);
    s_Skin->get_window()->get_onNormalState()->set_backgroundTexture(focused);
    MakeConsole(true, false);
    console->page = FeedbackConsole::kChooser;
    Fake window{"OndrelEngine.GUI::INTERNAL_CALL_Internal_DoWindow",
        +[](int32_t, int32_t, Rect*, mr::Ref<OE::GUI::WindowFunction>, mr::Ref<OE::GUIContent>, mr::Ref<OE::GUIStyle> style, mr::Ref<OE::GUISkin>, bool,
             Rect* result) {
            g_Gui.controls.push_back({"window", *result, style->get_onNormalState()->get_backgroundTexture() ? "swapped" : "none", -1});
            g_Seen = style->get_onNormalState()->get_backgroundTexture();
        }};
    Draw();
    EXPECT_EQ(g_Seen.ObjectStart(), normal.ObjectStart());
    EXPECT_EQ(s_Skin->get_window()->get_onNormalState()->get_backgroundTexture().ObjectStart(), focused.ObjectStart());
    g_Seen = nullptr;
}

TEST_F(FeedbackConsoleTest, TypedTextStaysWithinTheLimitsAndSendNeedsBothFields)
{
    const HardwareTyping typing;
    MakeConsole(true, false);
    Click("image");
    Click("Feedback");
    Draw(); // the subject field is drawn and takes the keyboard
    Type(std::u16string(60, u's'));
    EXPECT_EQ(console->subject.get_Length(), 50);
    Click("Send");
    EXPECT_TRUE(Reports().empty()) << "no message yet";
    EXPECT_EQ(console->page, FeedbackConsole::kFeedbackForm);

    // The message area takes the keyboard by a click inside it (window coordinates).
    Send(GUIInputEvent::kMouseDown, 20.0f, 130.0f);
    Type(std::u16string(420, u'm'));
    EXPECT_EQ(console->message.get_Length(), 400);
    Type(u"\b");
    EXPECT_EQ(console->message.get_Length(), 399);

    Click("Send");
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Message Info Feedback: " + std::string(50, 's') + " | " + std::string(399, 'm'));
    EXPECT_EQ(console->page, FeedbackConsole::kClosed);
    EXPECT_EQ(console->subject.get_Length(), 0);
    EXPECT_EQ(console->message.get_Length(), 0);
}

TEST_F(FeedbackConsoleTest, TheReportFormOpenedFromCodeUsesTheVariantOnce)
{
    MakeConsole(true, false);
    console->OpenReportForm();
    std::vector<Control> drawn = Draw();
    EXPECT_TRUE(Has(drawn, "label", "Something went wrong: please tell us what happened"));
    console->subject = u"crash"_ms;
    console->message = u"it \"broke\"\nhere"_ms;
    Click("Send");
    // The next report form, from the chooser, has the plain heading and prefix.
    Click("image");
    Click("Report a problem");
    EXPECT_TRUE(Has(Draw(), "label", "Report a problem"));
    console->subject = u"s"_ms;
    console->message = u"m"_ms;
    Click("Send");
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Message Info Report (asked by the game): crash | it \"broke\"\nhere",
                             "Message Info Report: s | m"}));
}

TEST_F(FeedbackConsoleTest, TheCaptureHidesTheFormForItsFrameAndTheThumbnailShowsAfter)
{
    g_Screen = ScreenSize{64, 32};
    MakeConsole(true, true);
    console->OpenReportForm();
    EXPECT_TRUE(console->captureRequested);
    std::vector<Control> drawn = Draw();
    EXPECT_TRUE(drawn.empty()) << "the form is not drawn in the capture frame";
    Send(GUIInputEvent::kRepaint);
    harness.Step(1.0f / 60.0f); // the routine runs at the end of the frame

    ASSERT_TRUE(console->screenshot);
    EXPECT_FALSE(console->captureRequested);
    ::Texture2D* first = static_cast<::Texture2D*>(GameTestSupport::NativeOf(console->screenshot));
    EXPECT_EQ(first->GetDataWidth(), 64);
    EXPECT_EQ(first->GetDataHeight(), 32);
    EXPECT_EQ(first->GetTextureFormat(), 3);
    EXPECT_EQ(first->GetMipCount(), 1);
    g_Gui.controls.clear();
    Send(GUIInputEvent::kRepaint);
    EXPECT_TRUE(Has(g_Gui.controls, "texture", ""));
    EXPECT_TRUE(Has(g_Gui.controls, "label", "Screenshot taken"));

    // A second screenshot replaces the first, which goes; resetting the form drops the second.
    const int32_t firstId = first->GetInstanceID();
    Click("Screenshot");
    Draw();
    Draw();
    harness.Step(1.0f / 60.0f);
    harness.Step(1.0f / 60.0f);
    EXPECT_EQ(Object::IDToPointer(firstId), nullptr) << "the replaced screenshot was not destroyed";
    ASSERT_TRUE(console->screenshot);
    const int32_t secondId = GameTestSupport::NativeOf(console->screenshot)->GetInstanceID();
    Click("Cancel");
    harness.Step(1.0f / 60.0f);
    harness.Step(1.0f / 60.0f);
    EXPECT_FALSE(console->screenshot);
    EXPECT_EQ(Object::IDToPointer(secondId), nullptr);
}

using FeedbackConsoleText = AnalyticsTest;

TEST_F(FeedbackConsoleText, ACutKeepsSurrogatePairsWhole)
{
    struct Row
    {
        std::u16string text;
        int32_t limit;
        std::u16string kept;
    };
    const std::u16string pair = u"\U0001F600";
    const Row rows[] = {
        {u"abcdef", 4, u"abcd"},
        {u"abc", 4, u"abc"},
        {u"ab" + pair + u"c", 3, u"ab"},   // the cut falls inside the pair
        {u"ab" + pair, 4, u"ab" + pair}, // the pair fits exactly
        {u"abc" + pair.substr(0, 1), 4, u"abc"},  // a first half left last at the limit
        {u"abc" + pair.substr(1, 1), 4, u"abc"},  // a second half standing alone
        {u"", 0, u""},
        {u"\"quoted\"\r\n\t", 20, u"\"quoted\"\r\n\t"},
    };
    for (const Row& row : rows)
    {
        mr::String kept = FeedbackConsole::KeepWithin(mr::String::FromUtf16(row.text.data(), row.text.size()), row.limit);
        EXPECT_EQ(std::u16string(kept.View()), row.kept) << "limit " << row.limit;
    }
}
} // namespace FeedbackConsoleTests
