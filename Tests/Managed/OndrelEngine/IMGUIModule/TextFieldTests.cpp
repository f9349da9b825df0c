// The text field inside real GUI passes on a monospaced stand-in style. Desktop path (a platform
// without an on-screen keyboard): the length limit, one table of key events (tab, newlines,
// characters the font lacks, composition), word and paragraph clicks under the skin's switches,
// shift-drags, drawing with focus (text-field input, the composition at the caret, a second caret
// mark), a store entry of another class, a null caption, masked fields, no font at all, and typed
// keys from the input queue with copy and paste between two fields. Touch path (platform 8) over a
// recording shell keyboard: opening, following the keyboard's text, Done, masked repaints.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Managed/OndrelEngine/IMGUIModule/SliderHandler.h"
#include "Managed/OndrelEngine/IMGUIModule/TextFieldEditor.h"
#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/IMGUIModuleTestSupport.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/TextFieldTestSupport.h"

namespace IMGUITextFieldTests
{
namespace OE = OndrelEngine;
using IMGUIModuleTest::GUIWorld;
using OE::GUI;
using OE::Rect;
using TextFieldTest::Fake;
using TextFieldTest::Utf16;

constexpr int32_t kFieldId = 501;
const Rect kField(0.0f, 0.0f, 200.0f, 60.0f); // three lines: nothing scrolls

struct Drawn
{
    std::vector<std::string> captions;       // what the style drew, by caption
    std::vector<std::string> selections;     // "first-last caption" of each selected-text draw
    std::vector<OE::Vector2> clipOffsets;
    int cursorMarks = 0;
    int textFieldInput = 0;
    std::string composition;
};
Drawn g_Drawn;

class FieldWorld
{
public:
    FieldWorld()
    {
        g_Drawn = Drawn();
        world.onGUI = [this] {
            if (skin)
                GUI::SetCurrentSkin(skin);
            if (run)
                run();
        };
        content = mr::New<OE::GUIContent>();
        style = mr::New<OE::GUIStyle>();
        savedSkin = OE::GUISkin::get_current();
    }
    ~FieldWorld()
    {
        // The skins' stand-in fonts must not outlive the test as the current skin's.
        if (skin)
            skin->set_font(nullptr);
        OE::GUISkin::set_current(savedSkin);
        OE::GUIUtility::set_HotControl(0);
        OE::GUIUtility::set_KeyboardControl(0);
        GUI::set_touchKeyboardField(-1);
        OE::TextFieldEditor::set_warnedNoFont(false);
        OE::GUIUtility::set_systemCopyBuffer(mr::String::Empty());
    }

    // One event to the field with the content as it stands.
    void Field(GUIInputEvent event, int32_t maxLength = -1, bool multiline = false, mr::String masked = nullptr)
    {
        run = [=, this] { GUI::RunTextField(kField, kFieldId, content, multiline, maxLength, style, masked, u'*'); };
        world.Send(event);
    }
    static GUIInputEvent Key(uint16_t character, uint16_t keyCode = 0, int32_t modifiers = 0)
    {
        return GUIInputEvent::KeyEvent(0, GUIInputEvent::kKeyDown, keyCode, character, modifiers);
    }
    static GUIInputEvent Click(float x, int32_t clicks = 1, int32_t modifiers = 0)
    {
        GUIInputEvent event = GUIWorld::NativeEvent(GUIInputEvent::kMouseDown, x, 5.0f);
        event.m_ClickCount = clicks;
        event.m_Modifiers = modifiers;
        return event;
    }
    void SetText(const char* text) { content->m_Caption = mr::String::FromUtf8(text); }
    std::string Text() const { return content->m_Caption.ToUtf8(); }
    mr::Ref<OE::TextFieldEditor> Editor() const
    {
        return mr::Cast<OE::TextFieldEditor>(OE::GUIUtility::FindStateObject(kFieldId));
    }

    GUIWorld world;
    TextFieldTest::MonospacedStyle measuring;
    Fake draw{"OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2",
        +[](mr::IntPtr, Rect*, mr::Ref<OE::GUIContent> c, int32_t, bool) { g_Drawn.captions.push_back(c->m_Caption.ToUtf8()); }};
    Fake selected{"OndrelEngine.GUIStyle::Internal_DrawWithTextSelection",
        +[](mr::Ref<OE::GUIContent> c, OE::Internal_DrawWithTextSelectionArguments* a) {
            g_Drawn.selections.push_back(std::to_string(a->firstSelected) + "-" + std::to_string(a->lastSelected) + " " + c->m_Caption.ToUtf8() +
                                         (a->asComposition ? " composition" : ""));
        }};
    Fake clip{"OndrelEngine.GUIStyle::INTERNAL_set_Internal_clipOffset", +[](mr::Ref<OE::GUIStyle>, OE::Vector2* v) { g_Drawn.clipOffsets.push_back(*v); }};
    Fake cursor{"OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor",
        +[](mr::IntPtr, Rect*, mr::Ref<OE::GUIContent>, int32_t, OE::Color*) { ++g_Drawn.cursorMarks; }};
    Fake flash{"OndrelEngine.GUIStyle::Internal_GetCursorFlashOffset", +[] { return 0.0f; }};
    Fake input{"OndrelEngine.GUIUtility::set_textFieldInput", +[](bool on) { g_Drawn.textFieldInput += on ? 1 : 0; }};
    Fake composition{"OndrelEngine.Input::get_compositionString", +[] { return mr::String::FromUtf8(g_Drawn.composition.c_str()); }};
    // The skins' fonts here are stand-ins the engine has no object for.
    Fake defaultFont{"OndrelEngine.GUIStyle::SetDefaultFont", +[](mr::Ref<OE::Font>) {}};
    Fake compositionCursor{"OndrelEngine.Input::INTERNAL_set_compositionCursorPos", +[](OE::Vector2*) {}};
    mr::Ref<OE::GUIContent> content;
    mr::Ref<OE::GUIStyle> style;
    mr::Ref<OE::GUISkin> skin;
    mr::Ref<OE::GUISkin> savedSkin;
    std::function<void()> run;
};

class DesktopFieldWorld : public FieldWorld
{
public:
    DesktopFieldWorld()
    {
        skin = mr::Cast<OE::GUISkin>(OE::ScriptableObject::CreateInstance(mr::TypeOf<OE::GUISkin>()));
        skin->m_Settings = mr::New<OE::GUISettings>();
        skin->m_Settings->wordOnDoubleClick = false;
        skin->m_Settings->paragraphOnTripleClick = false;
        skin->set_font(TextFieldTest::LiveFontWithoutX());
        skin->m_textField = style;
    }
    TextFieldTest::DesktopPlatform platform;
};

TEST(IMGUITextField, MaximumLengthCutsAlsoAfterAnInsertion)
{
    DesktopFieldWorld w;
    struct Row
    {
        int32_t maxLength;
        const char* expected;
    };
    for (const Row& row : {Row{0, ""}, Row{-1, "abcdefgh"}, Row{5, "abcde"}})
    {
        w.SetText("abcdefgh");
        w.Field(GUIWorld::NativeEvent(GUIInputEvent::kRepaint), row.maxLength);
        EXPECT_EQ(w.Text(), row.expected) << row.maxLength;
    }
    w.SetText("abcde");
    w.Field(FieldWorld::Click(199.0f), 5);
    w.Editor()->set_selectionIndex(5);
    w.Field(FieldWorld::Key(u'z'), 5);
    EXPECT_EQ(w.Text(), "abcde");
    // A cut never ends inside a surrogate pair.
    w.content->m_Caption = Utf16(u"ab\U0001F600");
    w.Field(GUIWorld::NativeEvent(GUIInputEvent::kRepaint), 3);
    EXPECT_EQ(w.Text(), "ab");
}

TEST(IMGUITextField, KeyEventTable)
{
    DesktopFieldWorld w;
    struct Row
    {
        const char* name;
        GUIInputEvent event;
        bool multiline;
        const char* composition;
        const char* expected;
        bool used;
    };
    const Row rows[] = {
        {"a letter", FieldWorld::Key(u'q'), false, "", "ab|q", true},
        {"tab by key code", FieldWorld::Key(0, 9), false, "", "ab|", false},
        {"tab by character", FieldWorld::Key(u'\t'), false, "", "ab|", false},
        {"newline, single line", FieldWorld::Key(u'\n'), false, "", "ab|", false},
        {"newline, alt held", FieldWorld::Key(u'\n', 0, 4), false, "", "ab|\n", true},
        {"newline, text area", FieldWorld::Key(u'\n'), true, "", "ab|\n", true},
        {"a character the font lacks", FieldWorld::Key(u'x'), false, "", "ab|", false},
        {"no character, no composition", FieldWorld::Key(0), false, "", "ab|", true},
        {"no character while composing", FieldWorld::Key(0), false, "ka", "a", true},
        {"backspace, a bound key", FieldWorld::Key(0, 8), false, "", "ab", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        w.SetText("ab|");
        w.Field(FieldWorld::Click(199.0f), -1, row.multiline);
        mr::Ref<OE::TextFieldEditor> editor = w.Editor();
        // "no character while composing" replaces the selection: select the last two.
        editor->set_selectionIndex(std::string(row.name) == "no character while composing" ? 1 : 3);
        g_Drawn.composition = row.composition;
        GUIInputEvent event = row.event;
        w.run = [&] { GUI::RunTextField(kField, kFieldId, w.content, row.multiline, -1, w.style, nullptr, u'*'); };
        const int32_t type = w.world.Send(event);
        EXPECT_EQ(w.Text(), row.expected);
        EXPECT_EQ(type == GUIInputEvent::kUsed, row.used);
        g_Drawn.composition.clear();
    }
}

TEST(IMGUITextField, ClicksAndDrags)
{
    DesktopFieldWorld w;
    w.SetText("foo bar baz");
    // A double click selects a word only with the switch on.
    w.Field(FieldWorld::Click(40.0f, 2));
    EXPECT_FALSE(w.Editor()->get_hasSelection());
    EXPECT_EQ(w.Editor()->get_caretIndex(), 5);
    w.world.Send(GUIWorld::NativeEvent(GUIInputEvent::kMouseUp, 40.0f, 5.0f));
    w.skin->m_Settings->wordOnDoubleClick = true;
    w.Field(FieldWorld::Click(40.0f, 2));
    EXPECT_EQ(w.Editor()->get_selectionIndex(), 4);
    EXPECT_EQ(w.Editor()->get_caretIndex(), 7);
    // Dragging left of the word keeps it selected, the far end past its class run.
    w.Field(GUIWorld::NativeEvent(GUIInputEvent::kMouseDrag, 8.0f, 5.0f));
    EXPECT_EQ(w.Editor()->get_caretIndex(), 0);
    EXPECT_EQ(w.Editor()->get_selectionIndex(), 8);
    w.Field(GUIWorld::NativeEvent(GUIInputEvent::kMouseUp, 8.0f, 5.0f));
    EXPECT_EQ(OE::GUIUtility::get_HotControl(), 0);

    // A triple click selects to the next newline only with its switch on.
    w.SetText("ab\ncd\nef");
    w.Field(FieldWorld::Click(8.0f, 3), -1, true);
    EXPECT_FALSE(w.Editor()->get_hasSelection());
    w.Field(GUIWorld::NativeEvent(GUIInputEvent::kMouseUp, 8.0f, 5.0f), -1, true);
    w.skin->m_Settings->paragraphOnTripleClick = true;
    w.Field(FieldWorld::Click(8.0f, 3), -1, true);
    EXPECT_EQ(w.Editor()->get_caretIndex(), 3);
    EXPECT_EQ(w.Editor()->get_selectionIndex(), 0);
    w.Field(GUIWorld::NativeEvent(GUIInputEvent::kMouseUp, 8.0f, 5.0f), -1, true);

    // A shift-drag extends: the caret stays, the selection end follows the pointer.
    w.SetText("abcdef");
    w.Field(FieldWorld::Click(8.0f));
    GUIInputEvent drag = GUIWorld::NativeEvent(GUIInputEvent::kMouseDrag, 32.0f, 5.0f);
    drag.m_Modifiers = 1;
    w.Field(drag);
    EXPECT_EQ(w.Editor()->get_caretIndex(), 1);
    EXPECT_EQ(w.Editor()->get_selectionIndex(), 4);
}

TEST(IMGUITextField, DrawingWithFocusAndComposition)
{
    DesktopFieldWorld w;
    w.SetText("Hello world");
    // Without focus the content is drawn plainly.
    w.Field(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_EQ(g_Drawn.captions, std::vector<std::string>{"Hello world"});
    EXPECT_EQ(g_Drawn.textFieldInput, 0);

    w.Field(FieldWorld::Click(199.0f));
    mr::Ref<OE::TextFieldEditor> editor = w.Editor();
    editor->set_selectionIndex(6);
    editor->altCaretIndex = 2;
    g_Drawn = Drawn();
    w.Field(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_EQ(g_Drawn.selections, std::vector<std::string>{"11-6 Hello world"});
    EXPECT_EQ(g_Drawn.cursorMarks, 1);
    EXPECT_EQ(g_Drawn.textFieldInput, 1);

    // A composition stands in for the selection, whichever way round its ends lie; the caption,
    // the content offset and the clip offset are put back.
    g_Drawn = Drawn();
    g_Drawn.composition = "ka";
    const OE::Vector2 offset = w.style->get_contentOffset();
    w.Field(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_EQ(g_Drawn.selections, std::vector<std::string>{"6-8 Hello ka composition"});
    EXPECT_EQ(w.Text(), "Hello world");
    EXPECT_EQ(editor->get_text().ToUtf8(), "Hello world");
    EXPECT_EQ(w.style->get_contentOffset().x, offset.x);
    ASSERT_FALSE(g_Drawn.clipOffsets.empty());
    EXPECT_EQ(g_Drawn.clipOffsets.back().x, 0.0f);
    EXPECT_EQ(g_Drawn.clipOffsets.back().y, 0.0f);
}

TEST(IMGUITextField, StateNullCaptionMaskedTextAndNoFont)
{
    DesktopFieldWorld w;
    // Another class's state under the id is replaced by an editor.
    OE::GUIUtility::FetchStateObject<OE::SliderDragState>(kFieldId);
    w.content->m_Caption = nullptr;
    w.Field(GUIWorld::NativeEvent(GUIInputEvent::kRepaint), 4);
    ASSERT_TRUE(w.Editor());
    EXPECT_EQ(w.Text(), "");

    // A masked field draws mask characters, keeps its caption and never copies.
    w.SetText("hunter2");
    w.Field(GUIWorld::NativeEvent(GUIInputEvent::kRepaint), -1, false, Utf16(u"hunter2"));
    EXPECT_EQ(g_Drawn.captions.back(), "*******");
    EXPECT_EQ(w.Text(), "hunter2");
    w.Field(FieldWorld::Click(199.0f), -1, false, Utf16(u"hunter2"));
    w.Editor()->set_selectionIndex(0);
    g_Drawn = Drawn();
    w.Field(GUIWorld::NativeEvent(GUIInputEvent::kRepaint), -1, false, Utf16(u"hunter2"));
    EXPECT_EQ(g_Drawn.selections, std::vector<std::string>{"7-0 *******"});
    EXPECT_EQ(w.Text(), "hunter2");
    OE::GUIUtility::set_systemCopyBuffer(Utf16(u"kept"));
    w.Field(FieldWorld::Key(u'c', u'c', 2), -1, false, Utf16(u"hunter2"));
    EXPECT_EQ(OE::GUIUtility::get_systemCopyBuffer().ToUtf8(), "kept");

    // Neither a style font nor a skin font: characters go in unchecked, with one warning.
    w.skin->set_font(nullptr);
    w.SetText("");
    w.Field(FieldWorld::Click(0.0f));
    w.world.harness.Log().Clear();
    w.Field(FieldWorld::Key(u'x'));
    w.Field(FieldWorld::Key(u'y'));
    EXPECT_EQ(w.Text(), "xy");
    EXPECT_EQ(w.world.harness.Log().Count("has no font"), 1u);
}

TEST(IMGUITextField, QueuedKeysAndCopyPasteBetweenTwoFields)
{
    DesktopFieldWorld w;
    mr::String first = mr::String::Empty();
    mr::String second = mr::String::Empty();
    int32_t firstCaret = -1;
    w.run = [&] {
        first = GUI::EditTextField(Rect(0.0f, 0.0f, 200.0f, 20.0f), first, -1);
        second = GUI::EditTextField(Rect(0.0f, 30.0f, 200.0f, 20.0f), second, -1);
        if (mr::Ref<OE::TextFieldEditor> editor = mr::Cast<OE::TextFieldEditor>(OE::GUIUtility::FindStateObject(OE::GUIUtility::get_KeyboardControl())))
            firstCaret = editor->get_caretIndex();
    };
    w.world.Probe();
    auto queue = [](const GUIInputEvent& event) { GetGUIEventManager()->PushBack(event); };
    queue(FieldWorld::Click(5.0f));
    for (char16_t c : std::u16string(u"abc"))
        queue(FieldWorld::Key(c, c));
    queue(FieldWorld::Key(0, 8));   // backspace
    queue(FieldWorld::Key(0, 276, 2)); // control left: a word left
    GetGUIManager()->ProcessQueuedEvents();
    GetGUIEventManager()->Clear();
    w.world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_EQ(first.ToUtf8(), "ab");
    EXPECT_EQ(firstCaret, 0);

    queue(FieldWorld::Key(u'a', u'a', 2)); // select everything
    queue(FieldWorld::Key(u'c', u'c', 2)); // copy
    GUIInputEvent inSecond = FieldWorld::Click(5.0f);
    inSecond.m_MousePosition.y = 35.0f;
    queue(inSecond);
    queue(FieldWorld::Key(u'v', u'v', 2)); // paste
    GetGUIManager()->ProcessQueuedEvents();
    GetGUIEventManager()->Clear();
    w.world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_EQ(OE::GUIUtility::get_systemCopyBuffer().ToUtf8(), "ab");
    EXPECT_EQ(second.ToUtf8(), "ab");
    EXPECT_EQ(first.ToUtf8(), "ab");
}

// ---- The touch path, over a recording shell keyboard.

struct ShellKeyboard
{
    std::vector<std::string> calls;
    std::string text;
    bool done = false;
};
ShellKeyboard* g_Shell = nullptr;

class TouchFieldWorld : public FieldWorld
{
public:
    TouchFieldWorld()
    {
        g_Shell = &keyboard;
        saved = GetShellInterface();
        ShellInterface shell = saved;
        shell.KeyboardSetParams = [](int type, int autocorrection, int multiline, int secure, int, const char* text, const char*) {
            g_Shell->calls.push_back("open " + std::to_string(type) + std::to_string(autocorrection) + std::to_string(multiline) +
                                     std::to_string(secure) + " '" + text + "'");
            g_Shell->text = text;
        };
        shell.KeyboardShow = [] {};
        shell.KeyboardHide = [] {};
        shell.KeyboardSetText = [](const char* text) { g_Shell->text = text; };
        shell.KeyboardGetText = [] { return g_Shell->text.c_str(); };
        shell.KeyboardIsActive = [] { return !g_Shell->done; };
        shell.KeyboardGetStatus = [] { return g_Shell->done; };
        shell.KeyboardWasCanceled = [] { return false; };
        SetShellInterface(shell);
    }
    ~TouchFieldWorld()
    {
        SetShellInterface(saved);
        ResetPlayerEngineEntryPointsState();
        g_Shell = nullptr;
    }
    ShellKeyboard keyboard;
    ShellInterface saved;
    Fake platform{"OndrelEngine.Application::get_platform", +[] { return 8; }};
};

TEST(IMGUITextField, TouchPathFollowsTheOnScreenKeyboard)
{
    TouchFieldWorld w;
    w.SetText("hey");
    // Another field held the keyboard: it loses it.
    GUI::set_touchKeyboardField(777);
    mr::Ref<OE::TextFieldEditor> other = OE::GUIUtility::FetchStateObject<OE::TextFieldEditor>(777);
    other->screenKeyboard = mr::New<OE::TouchScreenKeyboard>(mr::String::Empty(), OE::TouchScreenKeyboardType::Default, false, false, false,
        false, mr::String::Empty());
    w.keyboard.calls.clear();
    w.Field(FieldWorld::Click(10.0f), 4);
    EXPECT_EQ(w.keyboard.calls, std::vector<std::string>{"open 0100 'hey'"});
    EXPECT_EQ(GUI::get_touchKeyboardField(), kFieldId);
    EXPECT_EQ(OE::GUIUtility::get_KeyboardControl(), kFieldId);
    EXPECT_FALSE(other->screenKeyboard);
    // The release frees the pointer for other controls.
    w.Field(GUIWorld::NativeEvent(GUIInputEvent::kMouseUp, 10.0f, 5.0f), 4);
    EXPECT_EQ(OE::GUIUtility::get_HotControl(), 0);

    // Each repaint shows the keyboard's text, cut to the limit; Done sets changed.
    w.keyboard.text = "hello";
    bool changed = true;
    w.run = [&] {
        GUI::set_changed(false);
        GUI::RunTextField(kField, kFieldId, w.content, false, 4, w.style, nullptr, u'*');
        changed = GUI::get_changed();
    };
    w.world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_EQ(w.Text(), "hell");
    EXPECT_FALSE(changed);
    w.keyboard.text = "hi";
    w.keyboard.done = true;
    w.world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_EQ(w.Text(), "hi");
    EXPECT_TRUE(changed);
    EXPECT_FALSE(w.Editor()->screenKeyboard);

    // A masked field opens a secure keyboard and repaints mask characters of the text's length.
    w.keyboard = ShellKeyboard();
    w.SetText("pin");
    w.Field(FieldWorld::Click(10.0f), -1, false, Utf16(u"1234"));
    EXPECT_EQ(w.keyboard.calls, std::vector<std::string>{"open 0101 '1234'"});
    g_Drawn = Drawn();
    w.keyboard.text = "12345";
    w.Field(GUIWorld::NativeEvent(GUIInputEvent::kRepaint), -1, false, Utf16(u"1234"));
    EXPECT_EQ(g_Drawn.captions, std::vector<std::string>{"*****"});
    EXPECT_EQ(w.Text(), "12345");
}
} // namespace IMGUITextFieldTests
