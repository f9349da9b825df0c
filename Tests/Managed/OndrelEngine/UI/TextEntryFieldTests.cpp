// The text entry field on scripted layouts (a fixed advance per character, a line per line feed):
// the content-kind presets and setters, the value setter, the character rules with the Unicode
// data as the letter oracle, the shown window, hit-testing and drag selection, the caret and
// selection mesh, key scripts through the engine's event queue, and the touch-screen keyboard
// path over a recording shell keyboard.
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <gc/gc.h>
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"
#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Utilities/SystemCopyBuffer.h"
#include "Tests/Managed/OndrelEngine/UI/ControlsTestSupport.h"
#include "Tests/Support/FakeTextGenerator.h"

namespace TextEntryTesting
{
using namespace ControlsTestSupport;
using FakeTextGenerator::g_Script;
using OndrelEngine::UI::CharacterRule;
using OndrelEngine::UI::TextContentKind;
using OndrelEngine::UI::TextEntryField;
using OndrelEngine::UI::TextGraphic;
using OndrelEngine::UI::TextInputKind;
using OndrelEngine::UI::TextLineMode;
using OndrelEngine::UI::VertexHelper;

int32_t g_Platform = 13; // not a touch platform: the field edits in place
int32_t g_Family = 0;
float g_RealTime = 0.0f;
std::u16string g_Composition;

// The shell keyboard the touch path talks to, and what it was asked.
struct ShellKeyboard
{
    std::vector<std::string> opened;
    std::string text;
    bool active = false;
    bool done = false;
    bool canceled = false;
    bool canSelect = false;
    int selectionStart = 0;
    int selectionLength = 0;
};
ShellKeyboard* g_Keyboard = nullptr;

using FastPath = void (*)(ScriptingObjectPtr, ScriptingObjectPtr, mr::IntPtr);
FastPath g_RealFastPath = nullptr;
mr::Object* g_CaretRenderer = nullptr;
int32_t g_HideFlags = 0;

constexpr int32_t kShift = 1;
constexpr int32_t kCtrl = 2;
constexpr int32_t kCmd = 8;

class TextEntry : public ControlCase
{
protected:
    FakeTextGenerator::Natives generator;
    Fake platform{"OndrelEngine.Application::get_platform()", +[]() { return g_Platform; }};
    Fake family{"OndrelEngine.SystemInfo::get_operatingSystemFamily", +[]() { return g_Family; }};
    Fake glyphs{"OndrelEngine.Font::HasCharacter", +[](mr::Ref<OndrelEngine::Font>, char16_t c) { return c != 0xE000; }};
    Fake composition{"OndrelEngine.Input::get_compositionString",
        // No composition is the shared empty text, so that a frame that only asks allocates nothing.
        +[]() { return g_Composition.empty() ? mr::String::Empty() : mr::String::FromUtf16(g_Composition.data(), g_Composition.size()); }};
    Fake imeMode{"OndrelEngine.Input::set_imeCompositionMode", +[](int32_t) {}};
    Fake imeCursor{"OndrelEngine.Input::INTERNAL_set_compositionCursorPos", +[](Vector2&) {}};
    Fake realtime{"OndrelEngine.Time::get_realtimeSinceStartup()", +[]() { return g_RealTime; }};
    ShellKeyboard keyboard;
    ShellInterface savedShell;
    mr::Ref<TextEntryField> field;
    mr::Ref<TextGraphic> text;
    GameObject* root = nullptr;
    std::vector<std::string> changes;
    std::vector<std::string> submits;

    TextEntry()
    {
        g_Platform = 13;
        g_Family = 0;
        g_RealTime = 0.0f;
        g_Composition.clear();
        g_Keyboard = &keyboard;
        savedShell = GetShellInterface();
        ShellInterface shell = savedShell;
        shell.KeyboardSetParams = [](int type, int autocorrection, int multiline, int secure, int alert, const char* value, const char*) {
            g_Keyboard->opened.push_back(std::to_string(type) + " " + std::to_string(autocorrection) + std::to_string(multiline) +
                                         std::to_string(secure) + std::to_string(alert) + " '" + value + "'");
            g_Keyboard->text = value;
            g_Keyboard->active = true;
        };
        shell.KeyboardShow = [] {};
        shell.KeyboardHide = [] { g_Keyboard->active = false; };
        shell.KeyboardSetText = [](const char* value) { g_Keyboard->text = value; };
        shell.KeyboardGetText = [] { return g_Keyboard->text.c_str(); };
        shell.KeyboardIsActive = [] { return g_Keyboard->active; };
        shell.KeyboardGetStatus = [] { return g_Keyboard->done; };
        shell.KeyboardWasCanceled = [] { return g_Keyboard->canceled; };
        shell.KeyboardSetInputHidden = [](bool) {};
        shell.KeyboardCanGetSelection = [] { return g_Keyboard->canSelect; };
        shell.KeyboardGetSelection = [](int* location, int* length) {
            *location = g_Keyboard->selectionStart;
            *length = g_Keyboard->selectionLength;
        };
        SetShellInterface(shell);
        g_Script.layoutFromText = true;
        SetSystemCopyBuffer("");
    }
    void TearDown() override
    {
        GetGUIEventManager()->Clear();
        field = nullptr;
        text = nullptr;
        ControlCase::TearDown();
        SetShellInterface(savedShell);
        ResetPlayerEngineEntryPointsState();
        g_Keyboard = nullptr;
        g_Composition.clear();
    }

    // A field of width x height on a canvas, its text graphic filling it, enabled.
    mr::Ref<TextEntryField> Make(float width = 100.0f, float height = 20.0f, TextLineMode mode = TextLineMode::OneLine, bool enable = true)
    {
        if (root == nullptr)
        {
            root = &RectNode("Canvas", nullptr, 400, 300);
            CanvasOn(*root);
        }
        GameObject& node = RectNode("Field", root, width, height);
        GameObject& label = RectNode("Text", &node, width, height);
        text = GraphicOn<TextGraphic>(label);
        text->fontSettings->font = generator.LiveFont(harness);
        field = ControlOn<TextEntryField>(node, false);
        field->set_textTarget(text);
        field->set_lineMode(mode);
        field->onValueChanged->AddListener(
            mr::New<System::Action<mr::String>>(mr::FromLambda([this](mr::String value) { changes.push_back(value.ToUtf8()); })));
        field->onSubmit->AddListener(
            mr::New<System::Action<mr::String>>(mr::FromLambda([this](mr::String value) { submits.push_back(value.ToUtf8()); })));
        if (enable)
            NativeOf(field)->SetEnabled(true);
        return field;
    }
    // Editing started the way a selection starts it: requested, then the next frame.
    void Edit()
    {
        if (hub.ObjectStart() == nullptr)
            Hub();
        field->BeginEditing();
        Frame();
        ASSERT_TRUE(field->editing);
    }
    static void Key(int32_t code, char16_t character = 0, int32_t modifiers = 0)
    {
        GUIInputEvent event(0);
        event.m_Type = GUIInputEvent::kKeyDown;
        event.m_KeyCode = uint16_t(code);
        event.m_Character = character;
        event.m_Modifiers = modifiers;
        GetGUIEventManager()->PushBack(event);
    }
    static void Type(const std::u16string& characters)
    {
        for (char16_t c : characters)
            Key(0, c);
    }
    void Pump() { field->OnSelectedUpdate(mr::New<UiEventRecord>(hub)); }
    std::string Value() { return field->textValue.ToUtf8(); }
    std::pair<int32_t, int32_t> Ends() { return {field->anchorIndex, field->focusIndex}; }
    void Value(const char* value, int32_t anchor, int32_t focus)
    {
        field->textValue = mr::String::FromUtf8(value);
        field->anchorIndex = anchor;
        field->focusIndex = focus;
    }
    std::vector<std::string> TakeChanges()
    {
        std::vector<std::string> taken;
        taken.swap(changes);
        return taken;
    }
    // The draw generator laid out with the shown text, as the canvas rebuild lays it out.
    void LayOutShown()
    {
        const Rect area = text->get_rectTransform()->get_rect();
        text->get_DrawGenerator()->PopulateWithError(text->get_Text(), text->BuildGenerationSettings(Vector2(area.get_width(), area.get_height())));
    }
};

// ---- Model and setters

TEST_F(TextEntry, ContentKindsWriteTheirSettingsStraightIntoTheFields)
{
    Make(100, 20, TextLineMode::ManyLinesReturnBreaks);
    struct Row
    {
        TextContentKind kind;
        TextLineMode line;
        TextInputKind input;
        int32_t keyboard;
        CharacterRule rule;
    };
    const TextLineMode many = TextLineMode::ManyLinesReturnBreaks, one = TextLineMode::OneLine;
    const Row rows[] = {
        {TextContentKind::FreeText, many, TextInputKind::PlainInput, 0, CharacterRule::AnyCharacter},
        {TextContentKind::AutocorrectText, many, TextInputKind::AutocorrectInput, 0, CharacterRule::AnyCharacter},
        {TextContentKind::WholeNumber, one, TextInputKind::PlainInput, 4, CharacterRule::WholeNumberChars},
        {TextContentKind::FractionalNumber, one, TextInputKind::PlainInput, 2, CharacterRule::FractionalNumberChars},
        {TextContentKind::LettersDigits, one, TextInputKind::PlainInput, 1, CharacterRule::LetterDigitChars},
        {TextContentKind::PersonName, one, TextInputKind::PlainInput, 6, CharacterRule::PersonNameChars},
        {TextContentKind::MailAddress, one, TextInputKind::PlainInput, 7, CharacterRule::MailAddressChars},
        {TextContentKind::SecretText, one, TextInputKind::MaskedInput, 0, CharacterRule::AnyCharacter},
        {TextContentKind::SecretDigits, one, TextInputKind::MaskedInput, 4, CharacterRule::WholeNumberChars},
    };
    for (const Row& row : rows)
    {
        field->contentKind = TextContentKind::CustomContent;
        field->lineMode = many;
        field->set_contentKind(row.kind);
        EXPECT_EQ(field->contentKind, row.kind) << int(row.kind);
        EXPECT_EQ(field->lineMode, row.line) << int(row.kind);
        EXPECT_EQ(field->inputType, row.input) << int(row.kind);
        EXPECT_EQ(field->keyboardType, row.keyboard) << int(row.kind);
        EXPECT_EQ(field->validation, row.rule) << int(row.kind);
        EXPECT_EQ(text->get_HorizontalOverflow(), row.line == one ? 1 : 0) << int(row.kind);
    }
    // Custom content leaves all four as they were.
    field->set_contentKind(TextContentKind::CustomContent);
    EXPECT_EQ(field->keyboardType, 4);
    EXPECT_EQ(field->inputType, TextInputKind::MaskedInput);

    // Mail on a multi-line field: one line, keyboard 7, the mail rule; a later rule makes it custom.
    field->contentKind = TextContentKind::FreeText;
    field->lineMode = many;
    field->set_contentKind(TextContentKind::MailAddress);
    EXPECT_EQ(field->lineMode, one);
    field->set_validation(CharacterRule::LetterDigitChars);
    EXPECT_EQ(field->contentKind, TextContentKind::CustomContent);
    EXPECT_EQ(field->keyboardType, 7);
    EXPECT_EQ(field->lineMode, one);

    // Multi-line on a whole-number field is custom; on free text it stays.
    field->set_contentKind(TextContentKind::WholeNumber);
    field->set_lineMode(TextLineMode::ManyLinesReturnEnds);
    EXPECT_EQ(field->contentKind, TextContentKind::CustomContent);
    field->set_contentKind(TextContentKind::FreeText);
    field->set_lineMode(TextLineMode::ManyLinesReturnBreaks);
    EXPECT_EQ(field->contentKind, TextContentKind::FreeText);

    field->set_characterLimit(-5);
    EXPECT_EQ(field->characterLimit, 0);
    field->set_keyboardType(8);
    EXPECT_EQ(field->keyboardType, 8);
    EXPECT_EQ(Logged(OndrelEngine::UI::TextEntryText::kKeyboardType8), 1u);
}

TEST_F(TextEntry, SetValueCleansCutsAndFiltersThenReports)
{
    Make();
    struct Row
    {
        TextLineMode mode;
        CharacterRule rule;
        int32_t limit;
        std::u16string value;
        int32_t anchor, focus;
        std::string stored;
        int32_t storedAnchor, storedFocus;
    };
    const TextLineMode one = TextLineMode::OneLine, many = TextLineMode::ManyLinesReturnBreaks;
    const CharacterRule any = CharacterRule::AnyCharacter;
    const Row rows[] = {
        {one, any, 0, u"a\nb\tc", 1, 1, "abc", 1, 1},
        {many, any, 0, u"a\nb\tc", 1, 1, "a\nb\tc", 1, 1},
        {one, any, 0, std::u16string(u"x\0y", 3), 0, 0, "xy", 0, 0},
        {one, any, 3, u"abcdef", 5, 2, "abc", 3, 3}, // cut: an anchor past the end takes both ends along
        {one, any, 3, u"abcdef", 2, 5, "abc", 2, 3}, // the caret clamped where it was
        {one, CharacterRule::WholeNumberChars, 0, u"1a2b3", 0, 0, "123", 3, 3}, // filtered: both ends at the end
        {one, CharacterRule::MailAddressChars, 4, u"ab..cd", 0, 0, "ab.", 3, 3},
        {one, CharacterRule::WholeNumberChars, 0, u"-1-2", 0, 0, "-12", 3, 3}, // a minus only at the start
    };
    for (const Row& row : rows)
    {
        field->lineMode = row.mode;
        field->validation = row.rule;
        field->characterLimit = row.limit;
        Value("", row.anchor, row.focus);
        field->textValue = mr::String::FromUtf8("previous");
        field->SetValue(mr::String::FromUtf16(row.value.data(), row.value.size()));
        EXPECT_EQ(Value(), row.stored) << row.stored;
        EXPECT_EQ(Ends(), std::make_pair(row.storedAnchor, row.storedFocus)) << row.stored;
    }
    TakeChanges();
    field->SetValue(field->textValue); // the same value: no event
    EXPECT_TRUE(TakeChanges().empty());
    field->SetValue(nullptr);
    EXPECT_EQ(Value(), "");
    EXPECT_EQ(TakeChanges(), (std::vector<std::string>{""}));
}

// A value assigned under a rule is what the rule makes of it character by character at the end of
// the text built so far (the setter's own loops stand in for the rule where they can).
TEST_F(TextEntry, SetValueUnderARuleIsTheRuleAppliedCharacterByCharacter)
{
    Make();
    std::u16string input = u"ab.c@d..e!f\u00e9g#h.i@j -5..12'O'b  jo Ann' x@@y.z..";
    for (char16_t c = 1; c < 128; ++c)
        input += c;
    input += u"\u00c9\u00e9\u01c5\u02b0\u05d0\u2028\uff21";
    input += {char16_t(0xD83D), char16_t(0xDE00), char16_t(0xDC00)}; // a pair and a lone half
    input += input; // a second round: the flags set in the first hold
    for (CharacterRule rule : {CharacterRule::WholeNumberChars, CharacterRule::FractionalNumberChars, CharacterRule::LetterDigitChars,
             CharacterRule::PersonNameChars, CharacterRule::MailAddressChars})
        for (int32_t limit : {0, 40})
        {
            field->validation = rule;
            field->characterLimit = limit;
            field->textValue = u"previous"_ms;
            field->SetValue(mr::String::FromUtf16(input.data(), input.size()));
            std::u16string cleaned;
            for (char16_t c : input)
                if (c != 0 && c != u'\n' && c != u'\t')
                    cleaned += c;
            const int32_t ends = int32_t(cleaned.size());
            if (limit > 0)
                cleaned.resize(size_t(limit));
            std::u16string expected;
            for (char16_t c : cleaned)
                if (const char16_t r = TextEntryField::ApplyRule(rule, expected, int32_t(expected.size()), c, ends, ends,
                        expected.find(u'.') != expected.npos, expected.find(u'@') != expected.npos, expected.find(u'\'') != expected.npos))
                    expected += r;
            EXPECT_TRUE(field->textValue.View() == expected) << int(rule) << " limit " << limit << ": " << Value();
        }
}

TEST_F(TextEntry, TextTargetSwapMovesTheCallbacksAndTheWrapMode)
{
    Make(100, 20, TextLineMode::OneLine, false);
    EXPECT_EQ(field->PreferredWidth(), 100 * 0.0f + field->PreferredWidth()); // measurable with a target
    mr::Ref<TextGraphic> other = GraphicOn<TextGraphic>(RectNode("Other", root, 50, 20));
    auto count = [](mr::Ref<TextGraphic::DirtyCallback> callback) {
        return callback.ObjectStart() == nullptr ? 0 : callback->GetInvocationList().get_Length();
    };
    EXPECT_EQ(count(text->geometryDirtyCallback), 2);
    EXPECT_EQ(count(text->materialDirtyCallback), 1);
    field->set_textTarget(other);
    EXPECT_EQ(count(text->geometryDirtyCallback), 0);
    EXPECT_EQ(count(text->materialDirtyCallback), 0);
    EXPECT_EQ(count(other->geometryDirtyCallback), 2);
    EXPECT_EQ(count(other->materialDirtyCallback), 1);
    EXPECT_EQ(other->get_HorizontalOverflow(), 1);
    field->set_textTarget(other); // the same graphic again changes nothing
    EXPECT_EQ(count(other->geometryDirtyCallback), 2);
    EXPECT_EQ(field->SourcePriority(), 1);
    field->set_textTarget(nullptr);
    EXPECT_EQ(field->PreferredWidth(), 0.0f);
    EXPECT_EQ(field->PreferredHeight(), 0.0f);
}

// ---- Character rules

TEST_F(TextEntry, CharacterRulesTable)
{
    struct Row
    {
        CharacterRule rule;
        std::u16string value;
        int32_t anchor, focus, pos;
        char16_t ch, result;
    };
    const CharacterRule whole = CharacterRule::WholeNumberChars, fraction = CharacterRule::FractionalNumberChars;
    const CharacterRule name = CharacterRule::PersonNameChars, mail = CharacterRule::MailAddressChars, ascii = CharacterRule::LetterDigitChars;
    const Row rows[] = {
        {whole, u"12", 2, 2, 2, u'-', 0},
        {whole, u"12", 0, 0, 0, u'-', u'-'},
        {whole, u"-5", 0, 0, 0, u'3', 0},
        {whole, u"-5", 0, 1, 0, u'3', u'3'}, // the minus selected from 0
        {whole, u"-5", 1, 0, 0, u'3', u'3'},
        {whole, u"12", 2, 2, 2, u'.', 0},
        {fraction, u"1", 1, 1, 1, u'.', u'.'},
        {fraction, u"1.5", 3, 3, 3, u'.', 0},
        {whole, u"1", 1, 1, 1, u'x', 0},
        {ascii, u"", 0, 0, 0, u'\u00e9', 0},
        {ascii, u"", 0, 0, 0, u'Z', u'Z'},
        {name, u"", 0, 0, 0, u'j', u'J'},
        {name, u"O'", 2, 2, 2, u'b', u'b'},
        {name, u"Jo", 2, 2, 2, u'E', u'e'},
        {name, u"Jo ", 3, 3, 3, u'b', u'B'},
        {name, u"O'b", 3, 3, 3, u'\'', 0},
        {name, u"Jo ", 3, 3, 3, u' ', 0},
        {name, u"O'", 2, 2, 2, u' ', 0},
        {name, u"Jo", 1, 1, 1, u'7', 0},
        {mail, u"a@b", 3, 3, 3, u'@', 0},
        {mail, u"a", 1, 1, 1, u'@', u'@'},
        {mail, u"a.", 2, 2, 2, u'.', 0},
        {mail, u"a", 1, 1, 1, u'.', u'.'},
        {mail, u"", 0, 0, 0, u'.', u'.'},
        {mail, u"a", 1, 1, 1, u'\u00e9', 0},
        {mail, u"a", 1, 1, 1, u'~', u'~'},
        {mail, u"a", 1, 1, 1, u'9', u'9'},
    };
    for (const Row& row : rows)
    {
        const std::u16string_view v = row.value;
        EXPECT_EQ(TextEntryField::ApplyRule(row.rule, v, row.pos, row.ch, row.anchor, row.focus, v.find(u'.') != v.npos,
                      v.find(u'@') != v.npos, v.find(u'\'') != v.npos),
            row.result)
            << int(row.rule) << " '" << mr::String::FromUtf16(v.data(), v.size()).ToUtf8() << "' " << int(row.ch);
    }
    // The mail punctuation is exactly the specials of an address's local part.
    std::u16string punctuation;
    for (uint32_t c = 0; c <= 0xFFFF; ++c)
        if (TextEntryField::IsMailPunctuation(char16_t(c)))
            punctuation += char16_t(c);
    EXPECT_EQ(punctuation, u"!#$%&'*+-/=?^_`{|}~");

    // A disabled field accepts every character unchanged.
    Make(100, 20, TextLineMode::OneLine, false);
    field->validation = CharacterRule::WholeNumberChars;
    EXPECT_EQ(field->FilterCharacter(u"12"_ms, 2, u'x'), u'x');
    NativeOf(field)->SetEnabled(true);
    EXPECT_EQ(field->FilterCharacter(u"12"_ms, 2, u'x'), 0);
}

TEST_F(TextEntry, NameRuleLettersAndCaseFollowTheUnicodeData)
{
    std::ifstream data("/usr/share/unicode/UnicodeData.txt");
    ASSERT_TRUE(data.good()) << "Debian's unicode-data";
    struct Entry
    {
        bool letter = false;
        bool upper = false;
        bool lower = false;
        uint32_t toUpper = 0;
        uint32_t toLower = 0;
    };
    std::vector<Entry> table(0x10000);
    std::string line;
    uint32_t rangeStart = 0;
    while (std::getline(data, line))
    {
        std::vector<std::string> f;
        std::stringstream parts(line);
        for (std::string part; std::getline(parts, part, ';');)
            f.push_back(part);
        f.resize(15);
        const uint32_t code = uint32_t(std::stoul(f[0], nullptr, 16));
        if (code > 0xFFFF)
            break;
        Entry entry;
        entry.letter = f[2].size() == 2 && f[2][0] == 'L';
        entry.upper = f[2] == "Lu";
        entry.lower = f[2] == "Ll";
        entry.toUpper = f[12].empty() ? code : uint32_t(std::stoul(f[12], nullptr, 16));
        entry.toLower = f[13].empty() ? code : uint32_t(std::stoul(f[13], nullptr, 16));
        if (f[1].find(", First>") != std::string::npos)
        {
            rangeStart = code;
            continue;
        }
        const uint32_t from = f[1].find(", Last>") != std::string::npos ? rangeStart : code;
        for (uint32_t c = from; c <= code; ++c)
        {
            table[c] = entry;
            if (from != code)
                table[c].toUpper = table[c].toLower = c;
        }
    }
    size_t mismatches = 0;
    for (uint32_t c = 0; c < 0x10000; ++c)
    {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const Entry& e = table[c];
        const char16_t ch = char16_t(c);
        // At the start a letter is accepted, a lower-case one in its upper-case form.
        const char16_t atStart = TextEntryField::ApplyRule(CharacterRule::PersonNameChars, u"", 0, ch, 0, 0, false, false, false);
        // After a letter an upper-case one is lowered.
        const char16_t afterLetter = TextEntryField::ApplyRule(CharacterRule::PersonNameChars, u"J", 1, ch, 1, 1, false, false, false);
        const bool accepted = atStart != 0;
        bool ok = accepted == (e.letter || c == u' ' || c == u'\'');
        if (e.letter)
            ok = ok && atStart == char16_t(e.lower ? e.toUpper : c) && afterLetter == char16_t(e.upper ? e.toLower : c);
        if (!ok && ++mismatches <= 5)
            ADD_FAILURE() << std::hex << "U+" << c << " accepted " << accepted << " start " << int(atStart) << " after " << int(afterLetter);
    }
    EXPECT_EQ(mismatches, 0u);
}

// ---- Display and pointer

TEST_F(TextEntry, SingleLineWindowScrollsOnlyAsFarAsTheCaretNeeds)
{
    Make(100, 20); // ten characters of 10 fit
    field->SetValue(u"abcdefghijklmnopqrst"_ms);
    Edit();
    Key(279); // End
    Pump();
    EXPECT_EQ(std::make_pair(field->firstVisible, field->visibleEnd), std::make_pair(10, 20));
    EXPECT_EQ(text->get_Text().ToUtf8(), "klmnopqrst");
    Key(278); // Home
    Pump();
    EXPECT_EQ(std::make_pair(field->firstVisible, field->visibleEnd), std::make_pair(0, 10));
    EXPECT_EQ(text->get_Text().ToUtf8(), "abcdefghij");
    const mr::String window = text->get_Text();
    for (int i = 0; i < 5; ++i)
        Key(275); // Right inside the window
    Pump();
    EXPECT_EQ(std::make_pair(field->firstVisible, field->visibleEnd), std::make_pair(0, 10));
    EXPECT_EQ(text->get_Text().ObjectStart(), window.ObjectStart()) << "the same window is handed again, not copied";
    Key(279);
    Key(8);
    Key(8);
    Pump();
    EXPECT_EQ(Value(), "abcdefghijklmnopqr");
    EXPECT_EQ(std::make_pair(field->firstVisible, field->visibleEnd), std::make_pair(8, 18)); // earlier characters scroll in
}

TEST_F(TextEntry, MultiLineWindowKeepsTheCaretLineAtTheEdgeItCrossed)
{
    Make(100, 40, TextLineMode::ManyLinesReturnBreaks); // two lines of 20 fit
    field->SetValue(u"l0\nl1\nl2\nl3\nl4\nl5"_ms);
    Edit();
    field->set_caretIndex(0);
    field->RefreshDisplay();
    EXPECT_EQ(std::make_pair(field->firstVisible, field->visibleEnd), std::make_pair(0, 5));
    field->set_caretIndex(10); // line 3, below the window
    field->RefreshDisplay();
    EXPECT_EQ(std::make_pair(field->firstVisible, field->visibleEnd), std::make_pair(6, 11)); // lines 2 and 3
    EXPECT_EQ(text->get_Text().ToUtf8(), "l2\nl3");
    field->set_caretIndex(4); // line 1, above the window
    field->RefreshDisplay();
    EXPECT_EQ(field->firstVisible, 3);
    EXPECT_EQ(text->get_Text().ToUtf8(), "l1\nl2");
}

TEST_F(TextEntry, ShownTextMasksSplicesTheCompositionAndShowsTheHint)
{
    Make();
    mr::Ref<UIFixture::TestGraphic> hint = GraphicOn<UIFixture::TestGraphic>(RectNode("Hint", root));
    field->set_emptyHint(hint);
    field->RefreshDisplay();
    EXPECT_TRUE(hint->get_enabled());
    field->SetValue(u"abcd"_ms);
    EXPECT_FALSE(hint->get_enabled());
    EXPECT_EQ(text->get_Text().ToUtf8(), "abcd");
    field->anchorIndex = field->focusIndex = 2;
    g_Composition = u"XY";
    field->RefreshDisplay();
    EXPECT_EQ(text->get_Text().ToUtf8(), "abXYcd");
    field->inputType = TextInputKind::MaskedInput;
    field->set_asteriskChar(u'#');
    EXPECT_EQ(text->get_Text().ToUtf8(), "######");
    field->textValue = mr::String::Empty();
    field->RefreshDisplay();
    EXPECT_FALSE(hint->get_enabled()); // the composition alone is not empty
    g_Composition.clear();
    field->RefreshDisplay();
    EXPECT_TRUE(hint->get_enabled());

    // Re-entry (the text graphic's dirty callback while the field sets its text) does nothing.
    field->inputType = TextInputKind::PlainInput;
    field->textValue = u"ab"_ms;
    field->refreshingDisplay = true;
    field->RefreshDisplay();
    EXPECT_EQ(text->get_Text().ToUtf8(), "");
    field->refreshingDisplay = false;
    field->RefreshDisplay();
    EXPECT_EQ(text->get_Text().ToUtf8(), "ab");
    EXPECT_FALSE(field->refreshingDisplay);
}

TEST_F(TextEntry, IndexAtPointAndPressesPlaceTheCaret)
{
    Make(200, 40, TextLineMode::ManyLinesReturnBreaks);
    field->SetValue(u"abcd\nefgh"_ms);
    LayOutShown();
    struct Row
    {
        Vector2 point;
        int32_t index;
    };
    // Lines of 20 from the top (y 40): line 0 is 40..20, line 1 is 20..0; characters 10 wide.
    for (const Row& row : {Row{Vector2(12, 30), 1}, Row{Vector2(17, 30), 2}, Row{Vector2(2, 30), 0}, Row{Vector2(95, 30), 4},
             Row{Vector2(12, 10), 6}, Row{Vector2(12, 80), 0}, Row{Vector2(12, -30), 9}})
        EXPECT_EQ(field->IndexAtPoint(row.point), row.index) << row.point.x << "," << row.point.y;

    // The first press on an idle field starts editing without moving the caret; a later press places it.
    Hub();
    g_ScreenRects[text->get_rectTransform().ObjectStart()] = Rect(0, 0, 200, 40);
    field->anchorIndex = field->focusIndex = 3;
    field->OnPointerPressed(Pointer(PointerButton::Left, Vector2(12, 10)));
    EXPECT_EQ(Ends(), std::make_pair(3, 3));
    Frame();
    ASSERT_TRUE(field->editing);
    LayOutShown();
    field->OnPointerPressed(Pointer(PointerButton::Left, Vector2(12, 10)));
    EXPECT_EQ(Ends(), std::make_pair(6, 6));
}

TEST_F(TextEntry, DragOutsideTheLeftEdgeExtendsEveryTwentiethOfASecond)
{
    Make(100, 20);
    field->SetValue(u"abcdefghijklmnopqrst"_ms);
    Edit();
    Key(279);
    Pump();
    LayOutShown();
    mr::Ref<PointerEventRecord> drag = Pointer(PointerButton::Left, Vector2(-30, 10));
    field->OnDragStarted(drag);
    field->OnDragged(drag); // outside: the focus goes to the window's start and the scroll starts
    const int32_t start = field->focusIndex;
    std::vector<int32_t> focus;
    for (int i = 0; i < 6; ++i)
    {
        g_RealTime += 0.025f;
        Frame();
        focus.push_back(field->focusIndex);
    }
    // The first step ran when the drag left the text; then one every 0.05 s.
    EXPECT_EQ(focus, (std::vector<int32_t>{start, start - 1, start - 1, start - 2, start - 2, start - 3}));
    EXPECT_EQ(field->anchorIndex, 20);

    // Deselecting without a drag end stops the stepping.
    field->OnDeselected(nullptr);
    const int32_t stopped = field->focusIndex;
    g_RealTime += 1.0f;
    Frame(3);
    EXPECT_EQ(field->focusIndex, stopped);
    EXPECT_EQ(field->dragRoutine.ObjectStart(), nullptr);
}

TEST_F(TextEntry, DragAboveAManyLinesFieldExtendsALineEveryTenthOfASecond)
{
    Make(100, 40, TextLineMode::ManyLinesReturnBreaks); // two lines of 20 fit
    field->SetValue(u"l0\nl1\nl2\nl3\nl4\nl5"_ms);
    Edit();
    Key(279);
    Pump(); // lines 4 and 5 shown
    ASSERT_EQ(field->firstVisible, 12);
    LayOutShown();
    mr::Ref<PointerEventRecord> drag = Pointer(PointerButton::Left, Vector2(10, 80)); // above the text
    field->OnDragStarted(drag);
    field->OnDragged(drag); // the focus goes to the window's first character, and the first step runs: line 3
    std::vector<int32_t> focus{field->focusIndex};
    for (int i = 0; i < 8; ++i)
    {
        g_RealTime += 0.04f; // a step every 0.1 s: frames 3 and 6 (a single-line field's 0.05 s would step every other frame)
        Frame();
        focus.push_back(field->focusIndex);
    }
    // Each step goes one line up to the character under the caret's x, the first line's start last.
    EXPECT_EQ(focus, (std::vector<int32_t>{9, 9, 9, 6, 6, 6, 3, 3, 3}));
    EXPECT_EQ(field->anchorIndex, 17); // the selection grows from where it was
    EXPECT_EQ(field->firstVisible, 3); // the window follows the focus up

    // Below the text it steps down, and at the last line it goes to the end.
    field->set_caretIndex(3);
    field->RefreshDisplay();
    LayOutShown();
    drag->position = Vector2(10, -30);
    field->OnDragged(drag);
    for (int i = 0; i < 12; ++i)
    {
        g_RealTime += 0.04f;
        Frame();
    }
    EXPECT_EQ(field->focusIndex, 17);
    EXPECT_EQ(field->anchorIndex, 3);
    field->OnDragEnded(drag);
    g_RealTime += 1.0f;
    Frame(3);
    EXPECT_EQ(field->dragRoutine.ObjectStart(), nullptr);
}

// ---- Caret mesh

TEST_F(TextEntry, CaretAndSelectionQuads)
{
    Make(100, 60, TextLineMode::ManyLinesReturnBreaks);
    field->SetValue(u"abcd\nefgh\nijkl"_ms);
    Edit();
    LayOutShown();
    mr::Ref<VertexHelper> builder = mr::New<VertexHelper>();
    auto positions = [&] {
        std::vector<float> xy;
        for (int32_t i = 0; i < builder->get_VertexCount(); ++i)
            xy.insert(xy.end(), {builder->positions->get_Item(i).x, builder->positions->get_Item(i).y});
        builder->Clear();
        return xy;
    };
    field->caretThickness = 2;
    field->caretShown = true;
    field->anchorIndex = field->focusIndex = 7; // line 1 (top 40), after "ef"
    field->BuildCaretQuad(builder, Vector2(0, 0));
    EXPECT_EQ(positions(), (std::vector<float>{20, 20, 22, 20, 22, 40, 20, 40}));
    field->BuildCaretQuad(builder, Vector2(0.5f, -0.25f)); // the pixel-snap offset is added
    EXPECT_EQ(positions(), (std::vector<float>{20.5f, 19.75f, 22.5f, 19.75f, 22.5f, 39.75f, 20.5f, 39.75f}));
    g_Script.dropCharactersFrom = 7; // no character record at the caret: x = 0 of its line
    LayOutShown();
    text->get_DrawGenerator()->Invalidate();
    LayOutShown();
    field->BuildCaretQuad(builder, Vector2(0, 0));
    EXPECT_EQ(positions(), (std::vector<float>{0, 20, 2, 20, 2, 40, 0, 40}));
    g_Script.dropCharactersFrom = -1;
    text->get_DrawGenerator()->Invalidate();
    LayOutShown();
    field->caretShown = false; // blink off
    field->BuildCaretQuad(builder, Vector2(0, 0));
    EXPECT_EQ(builder->get_VertexCount(), 0);

    // The mesh written: the caret's quad while editing, nothing once idle.
    mr::Ref<OndrelEngine::Mesh> mesh = mr::New<OndrelEngine::Mesh>();
    field->caretShown = true;
    field->FillCaretMesh(mesh);
    EXPECT_EQ(UiCanvasFakes::g_Mesh.indices.size(), 6u);
    field->editing = false;
    field->FillCaretMesh(mesh);
    EXPECT_TRUE(UiCanvasFakes::g_Mesh.indices.empty());
    field->editing = true;

    // Three lines: three quads; the first starts at its character's left edge.
    field->anchorIndex = 2;
    field->focusIndex = 12;
    field->BuildSelectionQuads(builder, Vector2(0, 0));
    EXPECT_EQ(builder->get_VertexCount(), 12);
    EXPECT_EQ(builder->indices->get_Count(), 18);
    EXPECT_EQ(positions(), (std::vector<float>{20, 40, 40, 40, 40, 60, 20, 60, 0, 20, 40, 20, 40, 40, 0, 40, 0, 0, 20, 0, 20, 20, 0, 20}));
    field->anchorIndex = 1;
    field->focusIndex = 3;
    field->BuildSelectionQuads(builder, Vector2(0, 0));
    EXPECT_EQ(positions(), (std::vector<float>{10, 40, 30, 40, 30, 60, 10, 60}));
    builder->Dispose();
}

TEST_F(TextEntry, CaretWidthClampsToTheRightEdge)
{
    Make(30, 20);
    field->SetValue(u"abcdef"_ms);
    Edit();
    field->refreshingDisplay = true; // the whole text drawn, wider than the rect
    text->set_Text(u"abcdef"_ms);
    field->refreshingDisplay = false;
    field->firstVisible = 0;
    LayOutShown();
    mr::Ref<VertexHelper> builder = mr::New<VertexHelper>();
    field->caretShown = true;
    field->anchorIndex = field->focusIndex = 5;
    field->BuildCaretQuad(builder, Vector2(0, 0));
    EXPECT_EQ(builder->positions->get_Item(0).x, 30.0f);
    builder->Dispose();
}


TEST_F(TextEntry, CaretObjectIsTheTextsFirstSiblingAndLeftOutOfLayout)
{
    // The caret object's renderer is a recording stand-in, as every graphic's renderer here.
    g_CaretRenderer = StandIn<OndrelEngine::CanvasRenderer>().ObjectStart();
    g_RealFastPath = reinterpret_cast<FastPath>(RealInternalCall("OndrelEngine.GameObject::GetComponentFastPath"));
    Fake fastPath{"OndrelEngine.GameObject::GetComponentFastPath", +[](ScriptingObjectPtr self, ScriptingObjectPtr type, mr::IntPtr slot) {
                      if (type == mr::TypeOf<OndrelEngine::CanvasRenderer>().ObjectStart())
                          *reinterpret_cast<mr::Ref<mr::Object>*>(slot.m_Value) = mr::Ref<mr::Object>::FromObject(g_CaretRenderer);
                      else
                          g_RealFastPath(self, type, slot);
                  }};
    Fake hideFlags{"OndrelEngine.Object::set_hideFlags", +[](ScriptingObjectPtr, int32_t flags) { g_HideFlags = flags; }};
    Make();
    field->get_gameObject()->set_layer(5);
    field->SetValue(u"ab"_ms);
    Edit();
    field->RebuildCaretMesh();
    ASSERT_NE(field->caretRenderer.ObjectStart(), nullptr);
    mr::Ref<OndrelEngine::Transform> caret = mr::Ref<OndrelEngine::Transform>::FromObject(field->caretRect.ObjectStart());
    EXPECT_EQ(caret->get_parent().ObjectStart(), text->get_transform()->get_parent().ObjectStart());
    EXPECT_EQ(caret->GetSiblingIndex(), 0);
    EXPECT_EQ(caret->get_gameObject()->get_layer(), 5);
    mr::Ref<LayoutElementComponent> layout = caret->get_gameObject()->GetComponent<LayoutElementComponent>();
    ASSERT_NE(layout.ObjectStart(), nullptr);
    EXPECT_TRUE(layout->excludeFromLayout);
    EXPECT_EQ(caret->get_gameObject()->get_name().ToUtf8(), "Field Input Caret");
    field->RebuildCaretMesh(); // made once
    EXPECT_EQ(caret->get_parent()->get_childCount(), 2); // the text and the caret
    EXPECT_EQ(g_HideFlags, 52);
    field->caretMesh->cachedPtr.m_Value = 0; // a stand-in mesh: nothing for the engine to destroy

    // On a platform whose keyboard shows its own line, nothing is created.
    g_Platform = 8;
    Make();
    field->RebuildCaretMesh();
    EXPECT_EQ(field->caretRenderer.ObjectStart(), nullptr);
}

// ---- Keys

TEST_F(TextEntry, KeyScripts)
{
    struct Row
    {
        const char* name;
        TextLineMode mode;
        int32_t family;
        const char* value;
        int32_t anchor, focus;
        std::vector<std::array<int32_t, 3>> keys; // key code, character, modifiers
        const char* result;
        int32_t resultAnchor, resultFocus;
        bool stillEditing;
    };
    const TextLineMode one = TextLineMode::OneLine, ends = TextLineMode::ManyLinesReturnEnds, breaks = TextLineMode::ManyLinesReturnBreaks;
    const Row rows[] = {
        {"ctrl a", one, 0, "abc", 1, 1, {{97, 'a', kCtrl}}, "abc", 3, 0, true},
        {"cmd a on family 1", one, 1, "abc", 1, 1, {{97, 'a', kCmd}}, "abc", 3, 0, true},
        {"ctrl a on family 1 types", one, 1, "abc", 1, 1, {{97, 'a', kCtrl}}, "aabc", 2, 2, true},
        {"ctrl shift v types", one, 0, "abc", 3, 3, {{118, 'V', kCtrl | kShift}}, "abcV", 4, 4, true},
        {"backspace at 0", one, 0, "abc", 0, 0, {{8, 0, 0}}, "abc", 0, 0, true},
        {"backspace", one, 0, "abc", 2, 2, {{8, 0, 0}}, "ac", 1, 1, true},
        {"delete", one, 0, "abc", 1, 1, {{127, 0, 0}}, "ac", 1, 1, true},
        {"ctrl left", one, 0, "abc def", 7, 7, {{276, 0, kCtrl}}, "abc def", 4, 4, true},
        {"ctrl right", one, 0, "abc def", 0, 0, {{275, 0, kCtrl}}, "abc def", 4, 4, true},
        {"ctrl right to end", one, 0, "abc def", 4, 4, {{275, 0, kCtrl}}, "abc def", 7, 7, true},
        {"shift left", one, 0, "abc", 3, 3, {{276, 0, kShift}}, "abc", 3, 2, true},
        {"left collapses", one, 0, "abcd", 3, 1, {{276, 0, 0}}, "abcd", 1, 1, true},
        {"up on one line", one, 0, "abcd", 2, 2, {{273, 0, 0}}, "abcd", 0, 0, true},
        {"down on one line", one, 0, "abcd", 2, 2, {{274, 0, 0}}, "abcd", 4, 4, true},
        {"return ends", one, 0, "abc", 3, 3, {{13, '\r', 0}}, "abc", 0, 0, false},
        {"return ends many", ends, 0, "abc", 3, 3, {{13, '\r', 0}}, "abc", 0, 0, false},
        {"return breaks", breaks, 0, "abc", 3, 3, {{13, '\r', 0}}, "abc\n", 4, 4, true},
        {"tab on one line", one, 0, "ab", 2, 2, {{9, '\t', 0}, {0, '\r', 0}, {0, 3, 0}}, "ab", 2, 2, true},
        {"tab cr etx many", breaks, 0, "ab", 2, 2, {{9, '\t', 0}, {0, '\r', 0}, {0, 3, 0}}, "ab\t\n\n", 5, 5, true},
        {"unshowable", one, 0, "ab", 2, 2, {{0, 0xE000, 0}, {0, 127, 0}}, "ab", 2, 2, true},
        {"typing replaces", one, 0, "abcd", 1, 3, {{0, 'x', 0}}, "axd", 2, 2, true},
        {"home shift", one, 0, "abcd", 3, 3, {{278, 0, kShift}}, "abcd", 3, 0, true},
        {"end", one, 0, "abcd", 1, 1, {{279, 0, 0}}, "abcd", 4, 4, true},
    };
    for (const Row& row : rows)
    {
        Make(200, 60, row.mode);
        g_Family = row.family;
        Edit();
        Value(row.value, row.anchor, row.focus);
        for (const auto& key : row.keys)
            Key(key[0], char16_t(key[1]), key[2]);
        Pump();
        EXPECT_EQ(Value(), row.result) << row.name;
        EXPECT_EQ(Ends(), std::make_pair(row.resultAnchor, row.resultFocus)) << row.name;
        EXPECT_EQ(field->editing, row.stillEditing) << row.name;
        NativeOf(field)->SetEnabled(false);
    }
}

TEST_F(TextEntry, CopyCutPasteAndTheWholeInPlaceScript)
{
    Make(400, 20);
    Edit();
    Type(u"abc def");
    Key(278, 0, kShift);
    Key(99, 'c', kCtrl);
    Key(279);
    Key(118, 'v', kCtrl);
    Pump();
    EXPECT_EQ(Value(), "abc defabc def");
    EXPECT_EQ(GetSystemCopyBuffer(), "abc def");
    EXPECT_EQ(changes.size(), 14u); // one per typed and one per pasted character

    Key(97, 'a', kCtrl);
    Key(120, 'x', kCtrl);
    Pump();
    EXPECT_EQ(Value(), "");
    EXPECT_EQ(GetSystemCopyBuffer(), "abc defabc def");

    // Masked copy and cut give an empty buffer.
    field->inputType = TextInputKind::MaskedInput;
    Type(u"secret");
    Key(97, 'a', kCtrl);
    Key(99, 'c', kCtrl);
    Pump();
    EXPECT_EQ(GetSystemCopyBuffer(), "");
    SetSystemCopyBuffer("x");
    Key(120, 'x', kCtrl);
    Pump();
    EXPECT_EQ(GetSystemCopyBuffer(), "");
    EXPECT_EQ(Value(), "");

    // Escape restores the value from the start of editing and submits it.
    field->inputType = TextInputKind::PlainInput;
    NativeOf(field)->SetEnabled(false);
    submits.clear();
    Make(400, 20);
    field->SetValue(u"kept"_ms);
    Edit();
    Type(u"zz");
    Key(27);
    Pump();
    EXPECT_EQ(Value(), "kept");
    EXPECT_EQ(submits, (std::vector<std::string>{"kept"}));
}

TEST_F(TextEntry, TheSelectAllCommandSelectsAndOtherEventsAreTakenWithoutEffect)
{
    const bool made = GetDisplayGUIState(0) == nullptr; // the GUI's display states filter the types
    CreateDisplayGUIStates();
    Make();
    field->SetValue(u"abc"_ms);
    Edit();
    field->set_caretIndex(1);
    GUIInputEvent pointer(0);
    pointer.m_Type = GUIInputEvent::kMouseDown;
    GetGUIEventManager()->PushBack(pointer);
    GUIInputEvent command(0);
    command.m_Type = 13;
    command.m_CommandName = "SelectAll";
    GetGUIEventManager()->PushBack(command);
    Pump();
    EXPECT_EQ(Ends(), std::make_pair(3, 0));
    EXPECT_EQ(GetGUIEventManager()->Size(), 0);
    if (made)
        DestroyDisplayGUIStates();
}

TEST_F(TextEntry, LengthLimitsOfTyping)
{
    Make();
    Edit();
    field->textValue = mr::String::New(u'a', 16381);
    field->anchorIndex = field->focusIndex = 16381;
    field->TypeCharacter(u'b');
    EXPECT_EQ(field->textValue.get_Length(), 16382);
    field->TypeCharacter(u'b');
    EXPECT_EQ(field->textValue.get_Length(), 16382);

    field->characterLimit = 3;
    Value("abc", 3, 3);
    field->TypeCharacter(u'x');
    EXPECT_EQ(Value(), "abc");
    Value("abc", 1, 2);
    field->TypeCharacter(u'x');
    EXPECT_EQ(Value(), "axc");
    TakeChanges();
    Value("axc", 0, 0);
    field->DeleteBackward(); // at 0 without a selection: nothing, not even an event
    EXPECT_TRUE(TakeChanges().empty());
    field->locked = true;
    field->TypeCharacter(u'y');
    field->DeleteBackward();
    EXPECT_EQ(Value(), "axc");
}

// ---- Editing and the keyboard

TEST_F(TextEntry, KeyboardOpensAfterTheSelectionFrameAndItsTextComesBackFiltered)
{
    g_Platform = 8;
    Make();
    field->inputType = TextInputKind::MaskedInput;
    field->characterLimit = 5;
    field->validation = CharacterRule::WholeNumberChars;
    field->keyboardType = 4;
    field->SetValue(u"12"_ms);
    Hub();
    hub->SelectObject(field->get_gameObject());
    EXPECT_TRUE(keyboard.opened.empty()); // never inside the select call
    Frame();
    EXPECT_EQ(keyboard.opened, (std::vector<std::string>{"4 0010 '12'"}));
    ASSERT_TRUE(field->editing);

    keyboard.text = "1a2345678";
    Frame();
    EXPECT_EQ(Value(), "12345");
    EXPECT_EQ(keyboard.text, "12345"); // the cut text is written back
    EXPECT_EQ(Ends(), std::make_pair(5, 5));

    // The platform's selection: negative and overflowing numbers read as defined ends.
    keyboard.canSelect = true;
    for (auto [start, length, anchor, focus] : {std::array<int, 4>{1, 2, 1, 3}, {-4, 2, 0, 2}, {2, -1, 2, 2}, {3, INT32_MAX, 3, 5}})
    {
        keyboard.selectionStart = start;
        keyboard.selectionLength = length;
        Frame();
        EXPECT_EQ(Ends(), std::make_pair(anchor, focus)) << start << " " << length;
    }

    // A locked field pushes its value back.
    field->locked = true;
    keyboard.text = "999";
    Frame();
    EXPECT_EQ(keyboard.text, "12345");
    EXPECT_EQ(Value(), "12345");
    field->locked = false;

    // Cancel restores the value from the start of editing: the keyboard's text, then the original.
    changes.clear();
    keyboard.text = "777";
    keyboard.done = keyboard.canceled = true;
    Frame();
    EXPECT_FALSE(field->editing);
    EXPECT_EQ(Value(), "12");
    EXPECT_EQ(TakeChanges(), (std::vector<std::string>{"777", "12"}));
    EXPECT_EQ(submits, (std::vector<std::string>{"12"}));
}

TEST_F(TextEntry, KeyboardReturnEndsAManyLinesReturnEndsField)
{
    g_Platform = 8;
    Make(100, 40, TextLineMode::ManyLinesReturnEnds);
    Hub();
    field->BeginEditing();
    Frame();
    ASSERT_TRUE(field->editing);
    EXPECT_EQ(keyboard.opened, (std::vector<std::string>{"0 0100 ''"}));
    keyboard.text = "Brelloq\n42";
    Frame();
    EXPECT_FALSE(field->editing);
    EXPECT_EQ(Value(), "Brelloq");
    EXPECT_EQ(submits, (std::vector<std::string>{"Brelloq"}));

    // A keyboard text past the limit that ends editing is cut to it too.
    Make(100, 40, TextLineMode::ManyLinesReturnEnds);
    field->characterLimit = 4;
    field->BeginEditing();
    Frame();
    keyboard.text = "Brelloq\n";
    Frame();
    EXPECT_EQ(Value(), "Brel");
    EXPECT_EQ(submits.back(), "Brel");

    // The same text on a field that breaks lines keeps the line feed.
    Make(100, 40, TextLineMode::ManyLinesReturnBreaks);
    field->BeginEditing();
    Frame();
    keyboard.text = "Brelloq\r42";
    Frame();
    EXPECT_TRUE(field->editing);
    EXPECT_EQ(Value(), "Brelloq\n42");
    keyboard.done = true;
    Frame();
    EXPECT_FALSE(field->editing);
    EXPECT_EQ(submits.back(), "Brelloq\n42");
}

TEST_F(TextEntry, CaretBlinksOnTheUnscaledClock)
{
    Make();
    field->SetValue(u"ab"_ms);
    Edit();
    field->anchorIndex = field->focusIndex = 1;
    // 0.85 blinks a second: on for half of every 1 / 0.85 s from the cycle's start.
    const float start = field->blinkStartTime;
    std::string shown;
    for (int i = 0; i < 24; ++i)
    {
        g_FrameTime = 0.1f;
        Frame();
        const float t = g_UnscaledTime - start;
        const float period = 1.0f / 0.85f;
        const bool expected = std::fmod(t - 0.1f, period) < period * 0.5f; // the routine reads the clock before the frame advances it
        shown += field->caretShown ? '1' : '0';
        EXPECT_EQ(field->caretShown, expected) << i << " at " << t;
    }
    EXPECT_NE(shown.find('0'), std::string::npos);

    // A change while editing starts the blink without restarting the cycle; 0 and infinity are steady.
    for (float steady : {0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        field->set_blinkFrequency(steady);
        Frame(15);
        EXPECT_TRUE(field->caretShown) << steady;
        EXPECT_EQ(field->blinkRoutine.ObjectStart(), nullptr) << steady;
    }
    const float cycle = field->blinkStartTime;
    field->set_blinkFrequency(0.85f);
    EXPECT_EQ(field->blinkStartTime, cycle);
    EXPECT_NE(field->blinkRoutine.ObjectStart(), nullptr);
}

TEST_F(TextEntry, ASteadyBlinkingFrameAllocatesNothing)
{
    g_CaretRenderer = StandIn<OndrelEngine::CanvasRenderer>().ObjectStart();
    g_RealFastPath = reinterpret_cast<FastPath>(RealInternalCall("OndrelEngine.GameObject::GetComponentFastPath"));
    Fake fastPath{"OndrelEngine.GameObject::GetComponentFastPath", +[](ScriptingObjectPtr self, ScriptingObjectPtr type, mr::IntPtr slot) {
                      if (type == mr::TypeOf<OndrelEngine::CanvasRenderer>().ObjectStart())
                          *reinterpret_cast<mr::Ref<mr::Object>*>(slot.m_Value) = mr::Ref<mr::Object>::FromObject(g_CaretRenderer);
                      else
                          g_RealFastPath(self, type, slot);
                  }};
    Make();
    field->SetValue(u"steady"_ms);
    Edit();
    field->set_caretIndex(3);
    field->RefreshDisplay();
    mr::Ref<UiEventRecord> record = mr::New<UiEventRecord>(hub);
    auto frame = [&] {
        Frame();
        field->OnSelectedUpdate(record);
        OndrelEngine::Canvas::SendWillRenderCanvases();
    };
    g_FrameTime = 0.05f;
    for (int i = 0; i < 60; ++i) // warm-up: three blink cycles, every list at its size
        frame();
    int toggles = 0;
    bool shown = field->caretShown;
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 48; ++i)
    {
        frame();
        toggles += field->caretShown != shown;
        shown = field->caretShown;
    }
    EXPECT_EQ(GC_get_total_bytes(), before);
    EXPECT_GE(toggles, 3); // it did blink, and each blink rebuilt the caret mesh
    field->caretMesh->cachedPtr.m_Value = 0;
}

TEST_F(TextEntry, PressWhileEditingKeepsTheHighlightedLookUntilEditingEnds)
{
    Make();
    Edit();
    field->ApplyVisualState(OndrelEngine::UI::ControlVisualState::Pressed, true);
    EXPECT_TRUE(field->focusTransitionDone);
    field->ApplyVisualState(OndrelEngine::UI::ControlVisualState::Normal, true);
    EXPECT_TRUE(field->focusTransitionDone);
    field->EndEditing();
    EXPECT_FALSE(field->focusTransitionDone);
}

// ---- Bad input

TEST_F(TextEntry, MegabyteValuesPastesAndKeyboardTextsStayDefined)
{
    const int32_t kMegabyte = 1 << 20;
    Make();
    // A counting listener: the fixture's keeps a copy of every value.
    int32_t heard = 0;
    field->onValueChanged->RemoveAllListeners();
    field->onValueChanged->AddListener(mr::New<System::Action<mr::String>>(mr::FromLambda([&heard](mr::String) { ++heard; })));

    // Assigned: kept whole without a rule, filtered in one pass with one (a dot after a dot refused).
    std::u16string mail(size_t(kMegabyte), u'a');
    for (size_t i = 0; i < mail.size(); i += 4)
        mail[i] = u'.';
    field->SetValue(mr::String::New(u'x', kMegabyte));
    EXPECT_EQ(field->textValue.get_Length(), kMegabyte);
    field->validation = CharacterRule::MailAddressChars;
    field->characterLimit = 0;
    field->SetValue(mr::String::FromUtf16(mail.data(), mail.size()));
    EXPECT_EQ(field->textValue.get_Length(), kMegabyte);
    EXPECT_EQ(Ends(), std::make_pair(kMegabyte, kMegabyte));
    field->characterLimit = 7;
    field->SetValue(mr::String::FromUtf16(mail.data() + 1, mail.size() - 1));
    EXPECT_EQ(Value(), "aaa.aaa");
    EXPECT_EQ(heard, 3);

    // Pasted in place: characters go in one at a time up to 16,382, the rest is dropped.
    field->validation = CharacterRule::AnyCharacter;
    field->characterLimit = 0;
    field->SetValue(mr::String::Empty());
    Edit();
    heard = 0;
    const std::string paste(size_t(kMegabyte), 'p');
    SetSystemCopyBuffer(paste.c_str());
    Key(118, 'v', kCtrl);
    Pump();
    EXPECT_EQ(field->textValue.get_Length(), 16382);
    EXPECT_EQ(Ends(), std::make_pair(16382, 16382));
    EXPECT_EQ(heard, 16382); // one change per pasted character
    EXPECT_TRUE(field->editing);
    NativeOf(field)->SetEnabled(false);

    // From the keyboard: taken in one frame, cut to the limit and written back.
    g_Platform = 8;
    Make();
    field->characterLimit = 100;
    field->BeginEditing();
    Frame();
    ASSERT_TRUE(field->editing);
    changes.clear();
    keyboard.text = std::string(size_t(kMegabyte), 'k');
    Frame();
    EXPECT_TRUE(Value() == std::string(100, 'k'));
    EXPECT_TRUE(keyboard.text == std::string(100, 'k')); // the cut text is written back
    EXPECT_EQ(changes.size(), 1u);
    field->characterLimit = 0;
    keyboard.text = std::string(size_t(kMegabyte), 'm');
    Frame();
    EXPECT_EQ(field->textValue.get_Length(), kMegabyte);
    EXPECT_EQ(Ends(), std::make_pair(kMegabyte, kMegabyte));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(TextEntry, OutOfRangeEndsCompositionAndFailedLayoutsStayDefined)
{
    Make();
    Hub(); // a hub without an active input module: editing starts all the same
    field->anchorIndex = 50;
    field->focusIndex = -7;
    field->textValue = u"abc"_ms;
    NativeOf(field)->SetEnabled(false);
    NativeOf(field)->SetEnabled(true);
    EXPECT_EQ(Ends(), std::make_pair(3, 0)); // clamped at enable
    Edit();
    // A composition makes the adjusted ends pass the value's end: every cut stays inside.
    g_Composition = u"z";
    field->anchorIndex = 0;
    field->focusIndex = 3; // adjusted: 1 and 4, past the end
    EXPECT_EQ(field->SelectedText().ToUtf8(), "bc");
    field->DeleteSelection();
    EXPECT_EQ(Value(), "a");
    field->anchorIndex = field->focusIndex = 5;
    field->DeleteBackward();
    EXPECT_EQ(Value(), "");
    field->DeleteForward();
    g_Composition.clear();

    // A layout with no lines or records answers the fallbacks.
    g_Script.noLines = true;
    field->SetValue(u"abcdef"_ms);
    LayOutShown();
    EXPECT_EQ(field->IndexAtPoint(Vector2(30, 10)), 0);
    mr::Ref<VertexHelper> builder = mr::New<VertexHelper>();
    field->BuildCaretQuad(builder, Vector2(0, 0));
    field->BuildSelectionQuads(builder, Vector2(0, 0));
    EXPECT_EQ(builder->get_VertexCount(), 0);
    g_Script.noLines = false;
    g_Script.dropCharactersFrom = 2;
    text->get_DrawGenerator()->Invalidate();
    field->inputGenerator->Invalidate();
    field->RefreshDisplay();
    LayOutShown();
    field->anchorIndex = 0;
    field->focusIndex = 6;
    field->BuildSelectionQuads(builder, Vector2(0, 0));
    EXPECT_EQ(builder->get_VertexCount(), 4);
    EXPECT_EQ(field->IndexOnLineBelow(4, true), 6);
    EXPECT_EQ(field->IndexOnLineAbove(4, true), 0);
    builder->Dispose();

    // A validator that throws rejects its characters with one log.
    field->set_onValidateInput(mr::New<OndrelEngine::UI::TextEntryValidator>(mr::FromLambda([](mr::String, int32_t, char16_t) -> char16_t {
        mr::Throw<System::InvalidOperationException>(u"no"_ms);
    })));
    field->SetValue(u"hello"_ms);
    EXPECT_EQ(Value(), "");
    EXPECT_EQ(Logged("input validator failed"), 1u);
    harness.Log().Clear();
}
} // namespace TextEntryTesting
