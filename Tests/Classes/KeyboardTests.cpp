// The on-screen keyboard over the UIKit stand-in's text inputs and system keyboard: the delegate's
// views, requests, typing through the emoji filter, Done and Cancel, hiding the input, placing it
// above the keyboard, rotation, and the engine's records and deferred show.
#include <gtest/gtest.h>

#include <string>

#include "Classes/UI/Keyboard.h"
#include "Platform/Foundation/NSAssertionHandler.h"
#include "Platform/UIKit/SystemKeyboard.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "PlatformDependent/iPhonePlayer/TouchScreenKeyboard.h"
#include "Tests/Classes/ShellFixture.h"
#include "Tests/Classes/ViewTestSupport.h"
#include "Tests/Platform/Foundation/NSLogCapture.h"

namespace
{
// A controller whose _ondrelView a test can set directly, so the keyboard has a parent for its
// toolbar without a full view hierarchy being built.
class RootViewController : public OndrelAppController
{
public:
    void UseRootView(UIView* view) { _ondrelView = NSRef<UIView>(view); }
};

// Each test starts with an installed shell interface and a visible window, and with no keyboard
// delegate: the delegate is made by the test's first request or by Initialize.
class KeyboardTest : public ShellFixture
{
protected:
    // The order matters: the device profile is chosen before the window is made, because the
    // window takes its bounds from the main screen and the root view takes its own from the
    // window.
    void SetUp() override
    {
        ShellFixture::SetUp();
        UseDevice("iPhone7,2");
        controller = OndrelAppController::Create<RootViewController>();
        window = MakeNSRef<UIWindow>(UIScreen::MainScreen()->Bounds());
        root = MakeNSRef<UIView>(window->Bounds());
        window->AddSubview(root.Get());
        window->MakeKeyAndVisible();
        static_cast<RootViewController&>(*controller).UseRootView(root.Get());
        // Read before InstallShellInterface replaces it, so that TearDown can put the earlier
        // interface back.
        m_SavedShell = GetShellInterface();
        InstallShellInterface();
    }
    // The delegate and the system keyboard are reset while the root view and window still exist,
    // since a shown toolbar is a subview of the root. The views go next and the base fixture last.
    void TearDown() override
    {
        SetShellInterface(m_SavedShell);
        ResetKeyboardDelegate();
        ResetSystemKeyboard();
        root.Reset();
        window.Reset();
        ShellFixture::TearDown();
    }
    // Only the model name varies; the screen stays 320 by 480 with scale 2. A result that differs
    // between two models therefore comes from the model and not from the screen's size.
    void UseDevice(const char* model)
    {
        DeviceProfile profile = MakeViewProfile(320, 480, 2);
        profile.model = model;
        UseDeviceProfile(profile);
    }
    /// A request of the engine's values, shown.
    KeyboardDelegate& Open(int type, bool multiline = false, const char* text = "start")
    {
        // The second value turns autocorrection on, and the third selects the multi-line text view
        // instead of the single-line field.
        KeyboardSetParams(type, 1, multiline ? 1 : 0, 0, 0, text, "hint");
        KeyboardShow();
        // The dereference holds because KeyboardSetParams creates the delegate when there is none.
        // The reference lasts until ResetKeyboardDelegate, and a later Open gives the same object
        // with new settings.
        return *KeyboardDelegate::Existing();
    }
    static std::string Text() { return KeyboardGetText(); }

    NSRef<UIWindow> window;
    NSRef<UIView> root;

private:
    ShellInterface m_SavedShell;
};

TEST_F(KeyboardTest, OneDelegateWithItsViewsAndToolbars)
{
    // Both start at 7 so that the zeros below prove the call wrote them even though no delegate
    // exists yet.
    int location = 7, length = 7;
    KeyboardGetSelection(&location, &length);
    EXPECT_EQ(location, 0);
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(KeyboardCanGetSelection());
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_FALSE(KeyboardGetStatus());

    // The handler records a failed assertion and lets execution go on, so the test can read the
    // description and then check that the first delegate is still in place.
    NSAssertionHandler& handler = NSAssertionHandler::CurrentHandler();
    KeyboardDelegate::Initialize();
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    ASSERT_NE(keyboard, nullptr);
    KeyboardDelegate::Initialize();
    EXPECT_EQ(handler.LastDescription(), "[KeyboardDelegate Initialize] called after creating keyboard");
    EXPECT_EQ(KeyboardDelegate::Existing(), keyboard);
    MakeNSRef<KeyboardDelegate>();
    EXPECT_EQ(handler.LastDescription(), "You can have only one instance of KeyboardDelegate");
    EXPECT_EQ(KeyboardDelegate::Existing(), keyboard);

    const CGRect view = keyboard->TextView()->Frame();
    // The screen is 480 high, so a top edge at 480 puts the text view just below the visible area
    // until it is placed.
    EXPECT_EQ(view.origin.y, 480);
    EXPECT_EQ(view.size.width, 480);
    EXPECT_EQ(view.size.height, 30);
    EXPECT_TRUE(keyboard->TextView()->IsHidden());
    // This is only the starting width; once the keyboard is shown on this screen the field becomes
    // 320 - 174 = 146 wide.
    EXPECT_EQ(keyboard->TextField()->Frame().size.width, 120);
    EXPECT_EQ(keyboard->TextField()->borderStyle, 3);
    const CGRect toolbar = keyboard->FieldToolbar()->Frame();
    EXPECT_EQ(toolbar.origin.y, 160);
    EXPECT_EQ(toolbar.size.width, 320);
    EXPECT_EQ(toolbar.size.height, 40);
    EXPECT_EQ(keyboard->FieldToolbar()->Items().size(), 3u) << "the field, Done, Cancel";
    EXPECT_EQ(keyboard->ViewToolbar()->Items().size(), 2u);
    EXPECT_TRUE(KeyboardCanGetSelection());
}

TEST_F(KeyboardTest, RequestsMapTheEngineValuesAndBadOnesTakeTheDefault)
{
    // Type 8 lies within 0 to 10 but still maps to keyboard 0, while 11 and -1 are out of range
    // and fall back to it. All three then get capitalization 2, the same as type 0.
    const struct
    {
        int type;
        int64_t keyboardType;
        int64_t capitalization;
    } rows[] = {{0, 0, 2}, {3, 3, 0}, {7, 7, 0}, {8, 0, 2}, {10, 10, 0}, {4, 4, 2}, {11, 0, 2}, {-1, 0, 2}};
    for (const auto& row : rows)
    {
        KeyboardSetParams(row.type, 0, 0, 0, 0, "x", "p");
        const UITextField* field = KeyboardDelegate::Existing()->TextField();
        EXPECT_EQ(field->keyboardType, row.keyboardType) << row.type;
        EXPECT_EQ(field->autocapitalizationType, row.capitalization) << row.type;
        EXPECT_EQ(field->autocorrectionType, 1) << "no autocorrection";
    }
    NSLogCapture log;
    // Two values are bad at once, 12 and 2. Each is reported and replaced on its own, and the good
    // values in the same call still apply: autocorrection on gives 0 and the last flag gives
    // appearance 1.
    KeyboardSetParams(12, 1, 2, 0, 1, "x", "p");
    EXPECT_TRUE(log.Has("KeyboardSetParams: keyboard type 12 is not 0 to 10; the default keyboard is used"));
    EXPECT_TRUE(log.Has("KeyboardSetParams: multiline 2 is not 0 or 1; 0 is used"));
    const UITextField* field = KeyboardDelegate::Existing()->TextField();
    EXPECT_EQ(field->autocorrectionType, 0);
    EXPECT_EQ(field->keyboardAppearance, 1);
    EXPECT_EQ(KeyboardDelegate::Existing()->InputView(), field) << "single line";
    EXPECT_EQ(field->Placeholder(), u"p");
    // The keyboard counts as active from the request on, although KeyboardShow has not been called
    // here.
    EXPECT_TRUE(KeyboardIsActive());
}

TEST_F(KeyboardTest, CancelGivesTheInitialTextAndDoneAfterCancelStaysCanceled)
{
    KeyboardDelegate& keyboard = Open(0);
    EXPECT_TRUE(keyboard.InputView()->IsFirstResponder());
    EXPECT_EQ(keyboard.FieldToolbar()->Superview(), root.Get());
    EXPECT_TRUE(SystemKeyboardType("abc", false));
    EXPECT_EQ(Text(), "startabc");
    int location = 0, length = 0;
    KeyboardGetSelection(&location, &length);
    // The caret follows the typed text: "start" has 5 characters and "abc" adds 3, so it stands at
    // 8 with nothing selected.
    EXPECT_EQ(location, 8);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(SystemKeyboardKey("cancel"));
    EXPECT_EQ(Text(), "start");
    EXPECT_TRUE(KeyboardWasCanceled());
    // Canceling counts as finished too, so the status is true; KeyboardWasCanceled is what tells
    // it apart from Done.
    EXPECT_TRUE(KeyboardGetStatus());
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_EQ(keyboard.FieldToolbar()->Superview(), nullptr);
    keyboard.TextInputDone();
    EXPECT_TRUE(KeyboardWasCanceled()) << "done after cancel keeps canceled";

    // Done, by the button or the return key, keeps the typed text.
    for (const char* key : {"done", "return"})
    {
        // The new request must also clear the canceled state left by the part above, or the last
        // check of this loop would fail.
        Open(0, false, "");
        SystemKeyboardType("zz", true);
        EXPECT_TRUE(SystemKeyboardKey(key));
        EXPECT_EQ(KeyboardDelegate::Existing()->Status(), kKeyboardStatusDone) << key;
        EXPECT_EQ(Text(), "zz");
        EXPECT_FALSE(KeyboardWasCanceled());
    }
    // Lost focus.
    Open(0);
    KeyboardHide();
    EXPECT_EQ(KeyboardDelegate::Existing()->Status(), kKeyboardStatusLostFocus);
}

TEST_F(KeyboardTest, EmojiAreRefusedAndTypingTakesUTF8Only)
{
    // The filter judges the whole string, so one heart after "ok " is enough. A surrogate pair
    // alone does not decide: U+1F600 and U+1D400 are refused while U+1FA00 passes. Nor does being
    // outside ASCII: U+00A9 is refused, but its neighbour U+00A8 and a combining accent pass.
    const struct
    {
        std::u16string text;
        bool emoji;
    } rows[] = {{u"\U0001F600", true}, {u"1\u20E3", true}, {u"\u00A9", true}, {u"a", false}, {u"\u00A8", false}, {u"e\u0301", false},
        {u"ok \u2764\uFE0F", true}, {u"\U0001D400", true}, {u"\U0001FA00", false}, {u"", false}};
    for (const auto& row : rows)
        EXPECT_EQ(StringContainsEmoji(row.text), row.emoji) << std::string(row.text.begin(), row.text.end());

    Open(0, false, "");
    EXPECT_TRUE(SystemKeyboardType("a", false));
    // The four bytes are U+1F600 in UTF-8. The paste is refused as a whole, so the "x" before the
    // emoji is not inserted either.
    EXPECT_FALSE(SystemKeyboardType("x\xF0\x9F\x98\x80", true)) << "a paste with an emoji";
    EXPECT_EQ(Text(), "a");
    NSLogCapture log;
    // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte.
    EXPECT_FALSE(SystemKeyboardType("\xC3\x28", false));
    EXPECT_TRUE(log.Has("keyboard: the typed text is not valid UTF-8; refused"));
    // An "e" followed by U+0301 is two code units but one visible character; a single backspace
    // has to remove both, leaving "a".
    EXPECT_TRUE(SystemKeyboardType("e\xCC\x81", false));
    EXPECT_TRUE(SystemKeyboardKey("backspace")) << "the accent goes with its letter";
    EXPECT_EQ(Text(), "a");
}

TEST_F(KeyboardTest, HidingTheInputDependsOnTheKeyboardsReturnKey)
{
    // The wish is set before the first request and outlives the requests that follow. Whether it
    // takes effect is decided per request: type 7 honours it and gets return key 9, type 4 keeps
    // its input visible with return key 0.
    KeyboardSetInputHidden(true);
    KeyboardDelegate& email = Open(7);
    EXPECT_TRUE(email.InputHidden());
    EXPECT_EQ(email.TextField()->returnKeyType, 9);
    EXPECT_TRUE(email.EditView()->IsHidden());
    // There is one delegate, so this is the same object as email; the checks on the first request
    // have to come before this call.
    KeyboardDelegate& pad = Open(4);
    EXPECT_FALSE(pad.InputHidden());
    EXPECT_EQ(pad.TextField()->returnKeyType, 0);
    EXPECT_FALSE(pad.EditView()->IsHidden());
    KeyboardSetInputHidden(false);
    EXPECT_FALSE(Open(7).InputHidden());
}

TEST_F(KeyboardTest, TheInputSitsAboveTheKeyboardAndAFrameBelowTheViewHidesIt)
{
    KeyboardDelegate& keyboard = Open(0);
    const CGRect keyboardFrame = SystemKeyboardFrame();
    const CGRect toolbar = keyboard.FieldToolbar()->Frame();
    // The toolbar is 40 high and its lower edge touches the keyboard's top. With a keyboard 216
    // high, for example, its origin would be 480 - 216 - 40 = 224.
    EXPECT_EQ(toolbar.origin.y, 480 - keyboardFrame.size.height - 40);
    EXPECT_EQ(toolbar.size.width, 320);
    EXPECT_EQ(keyboard.TextField()->Frame().size.width, 320 - 174);
    ASSERT_EQ(keyboard.TextField()->Constraints().size(), 1u);
    // The width is held by a constraint as well as by the frame, and the two must agree.
    EXPECT_EQ(keyboard.TextField()->Constraints()[0]->constant, 320 - 174);
    EXPECT_FALSE(keyboard.EditView()->IsHidden());
    EXPECT_EQ(keyboard.QueryArea().origin.y, toolbar.origin.y);

    // A rotation's system hide changes nothing; after it a frame at the bottom hides the input.
    KeyboardDelegate::StartReorientation();
    NSNotificationCenter::DefaultCenter().PostNotification(UIKeyboardWillHideNotification, nullptr);
    EXPECT_TRUE(keyboard.Active());
    EXPECT_FALSE(keyboard.EditView()->IsHidden());
    KeyboardDelegate::FinishReorientation();
    // The boundary case: the frame keeps its height of 216, but its top at 480 equals the view's
    // height, so none of it is visible. The input is hidden and the queried area shrinks to height
    // 0.
    NSNotificationCenter::DefaultCenter().PostNotification(UIKeyboardDidChangeFrameNotification, nullptr,
        KeyboardUserInfo(CGRect{{0, 480}, {320, 216}}));
    EXPECT_TRUE(keyboard.EditView()->IsHidden());
    EXPECT_EQ(keyboard.QueryArea().size.height, 0);
    // Without user info nothing changes.
    NSNotificationCenter::DefaultCenter().PostNotification(UIKeyboardDidShowNotification, nullptr);
    EXPECT_TRUE(keyboard.EditView()->IsHidden());
}

TEST_F(KeyboardTest, MultiLineHeightFollowsTheDeviceDensity)
{
    const struct
    {
        const char* model;
        double height;
    } rows[] = {{"iPhone8,2", 75}, {"iPhone7,2", 75}, {"iPad5,3", 100}};
    for (const auto& row : rows)
    {
        // The old delegate goes before the model changes, so each row builds its views anew for
        // its own device. The reference taken in the row before is dead from here on.
        ResetKeyboardDelegate();
        ResetSystemKeyboard();
        UseDevice(row.model);
        KeyboardDelegate& keyboard = Open(0, true);
        EXPECT_EQ(keyboard.InputView(), keyboard.TextView());
        // The multi-line toolbar travels as the text view's accessory, unlike the single-line one,
        // which is added to the root view.
        EXPECT_EQ(keyboard.TextView()->InputAccessoryView(), keyboard.ViewToolbar());
        EXPECT_EQ(keyboard.TextView()->Frame().size.height, row.height) << row.model;
        SystemKeyboardKey("return");
        EXPECT_EQ(Text(), "start\n") << "a new line, not done";
        EXPECT_TRUE(SystemKeyboardKey("done"));
        EXPECT_EQ(keyboard.Status(), kKeyboardStatusDone);
    }
}

TEST_F(KeyboardTest, TheEnginesRecordCopiesThePlaceholderAndTheNextDeliveryShowsOnce)
{
    // Clears a show request that may still be pending, which would otherwise be delivered below.
    ResetPlayerEngineEntryPointsState();
    std::string placeholder = "name";
    // Raw storage aligned for the record, which is built in place. The test does not delete it; it
    // only hands it to TouchScreenKeyboard_Destroy at the end.
    alignas(TouchScreenKeyboardRecord) unsigned char storage[sizeof(TouchScreenKeyboardRecord)];
    auto* record = new (storage) TouchScreenKeyboardRecord();
    TouchScreenKeyboard_InternalConstructorHelper(record, "hello", 7, true, false, false, false, placeholder.c_str());
    // Overwrites the caller's string: a record that had kept just the pointer would no longer read
    // "name".
    placeholder = "gone";
    ASSERT_NE(record->placeholder, nullptr);
    EXPECT_STREQ(record->placeholder, "name");
    EXPECT_EQ(record->keyboardType, 7);
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_FALSE(keyboard->InputView()->IsFirstResponder()) << "not shown inside the script call";
    EXPECT_EQ(TouchScreenKeyboard_GetText(), "hello");

    GetPlayerEngineEntryPoints().DeliverDeferredUIRequests();
    EXPECT_TRUE(keyboard->InputView()->IsFirstResponder());
    // Giving up focus makes a second show visible: if the request were still pending, the next
    // delivery would make the input first responder again.
    keyboard->InputView()->ResignFirstResponder();
    GetPlayerEngineEntryPoints().DeliverDeferredUIRequests();
    EXPECT_FALSE(keyboard->InputView()->IsFirstResponder()) << "once";

    TouchScreenKeyboard_SetText("abc");
    EXPECT_EQ(TouchScreenKeyboard_GetText(), "abc");
    int start = -1, length = -1;
    TouchScreenKeyboard_GetSelectionInternal(&start, &length);
    // Setting the text moves the caret to its end, 3 for "abc".
    EXPECT_EQ(start, 3);
    // Deactivating from the engine's side ends the input as done, not as canceled.
    TouchScreenKeyboard_SetActive(false);
    EXPECT_TRUE(TouchScreenKeyboard_GetDone());
    EXPECT_FALSE(TouchScreenKeyboard_GetWasCanceled());
    TouchScreenKeyboard_Destroy(record);
}
} // namespace
