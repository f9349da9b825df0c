// Drives a text entry field with a byte stream decoded as operations on the outside data it
// takes: assigned values, key events, pasted copy-buffer texts, keyboard texts and selections,
// input-method compositions and stored selection ends, on a field of each character rule, line
// mode and limit. Nothing may crash, hang or raise, both ends stay in [0, length] and, with a
// limit, the value stays within it. Texts are UTF-16 units (lone surrogates and controls too).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Managed/OndrelEngine/TextRenderingModule/TextRenderingModuleAssembly.h"
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"
#include "Managed/OndrelEngine/UIModule/UIModuleAssembly.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/SystemCopyBuffer.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
using OndrelEngine::UI::TextEntryField;

// State behind the hooks that the entry point installs once per process. Those lambdas capture
// nothing, so an operation changes what they answer by writing here.
std::u16string g_Composition;
int g_SelectionStart = 0;
int g_SelectionLength = 0;

// Decodes the input front to back. Reading past the end yields zeros and leaves the position at
// size, so an operation cut short still completes and no caller has to check what is left.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Four bytes, lowest first, covering the whole signed range: FF FF FF FF gives -1, so negative
    // positions and lengths come up too.
    int32_t Int()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(Byte()) << (8 * i);
        return int32_t(v);
    }
    // A length byte (scaled up now and then, for long texts) and that many units.
    std::u16string Text()
    {
        size_t length = Byte();
        // Length bytes 250 to 255 stand for 4096 to 24576 units in steps of 4096; smaller ones are
        // taken as they are.
        if (length >= 250)
            length = size_t(length - 249) * 4096;
        std::u16string units;
        for (size_t i = 0; i < length; ++i)
        {
            // When the data runs out before the length is reached, the rest is filled with
            // repeating a to z, so a few input bytes can still make a long text.
            if (!More())
            {
                units.push_back(char16_t(u'a' + i % 26));
                continue;
            }
            const uint8_t low = Byte();
            // Bytes below F0 are the unit itself, controls and zero included. F0 to FF take a
            // second byte and give D800 to E7FF: F0 00 is the high surrogate D800, F4 00 the low
            // surrogate DC00. Nothing pairs them up.
            units.push_back(low < 0xF0 ? char16_t(low) : char16_t(0xD800 + (low & 0x0F) * 0x100 + Byte()));
        }
        return units;
    }
};

mr::String Managed(const std::u16string& units)
{
    return mr::String::FromUtf16(units.data(), units.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    // Built on the first call and kept for the process; later inputs share it and each adds and
    // destroys its own object.
    static ScriptHarness::Harness* s_Harness = new ScriptHarness::Harness(
        {OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, OndrelEngine::UI::kUIAssembly});
    static ScriptingTestHarness::FakeInternalCall* s_Composition = new ScriptingTestHarness::FakeInternalCall(
        "OndrelEngine.Input::get_compositionString", +[]() { return mr::String::FromUtf16(g_Composition.data(), g_Composition.size()); });
    static bool s_Shell = [] {
        // Starts from the current interface and replaces two callbacks, so the others stay as they
        // were.
        ShellInterface shell = GetShellInterface();
        shell.KeyboardCanGetSelection = [] { return true; };
        shell.KeyboardGetSelection = [](int* location, int* length) {
            *location = g_SelectionStart;
            *length = g_SelectionLength;
        };
        SetShellInterface(shell);
        return true;
    }();
    (void)s_Composition;
    (void)s_Shell;
    // Rule, line mode and limit take one byte each; an input of exactly three bytes sets up the
    // field and runs no operation.
    if (size < 3)
        return 0;

    Reader in{data, size};
    GameObject& node = s_Harness->NewGameObject("Field");
    MonoBehaviour* behaviour = s_Harness->AddScript<TextEntryField>(node, true);
    mr::Ref<TextEntryField> field = mr::Ref<TextEntryField>::FromObject(static_cast<mr::Object*>(behaviour->GetInstance()));
    field->validation = static_cast<OndrelEngine::UI::CharacterRule>(in.Byte() % 6);
    field->lineMode = static_cast<OndrelEngine::UI::TextLineMode>(in.Byte() % 3);
    // Below 128 the limit is the byte modulo 40 (45 gives 5, 40 gives 0); from 128 up it is 0,
    // which the check after each step treats as unlimited.
    const uint8_t limit = in.Byte();
    field->characterLimit = limit < 128 ? limit % 40 : 0;
    field->editing = true;
    g_Composition.clear();

    // The step cap bounds the work of one input, since a single step may carry thousands of units.
    for (int steps = 0; in.More() && steps < 64; ++steps)
    {
        switch (in.Byte() % 9)
        {
        case 0:
            field->SetValue(Managed(in.Text()));
            break;
        case 1:
        {
            GUIInputEvent event(0);
            event.m_Type = GUIInputEvent::kKeyDown;
            event.m_KeyCode = uint16_t(in.Byte() | (in.Byte() << 8));
            event.m_Character = char16_t(in.Byte() | (in.Byte() << 8));
            event.m_Modifiers = in.Byte() & 15;
            GetGUIEventManager()->PushBack(event);
            // Set again because earlier operations may have left the field in another state.
            field->editing = true;
            field->OnSelectedUpdate(mr::New<OndrelEngine::UI::UiEventRecord>(nullptr));
            break;
        }
        case 2:
        {
            const std::u16string paste = in.Text();
            // The text makes a round trip through the copy buffer as UTF-8, so the field receives
            // what the buffer returns, not the units decoded here.
            SetSystemCopyBuffer(mr::String::FromUtf16(paste.data(), paste.size()).ToUtf8().c_str());
            field->TypeText(OndrelEngine::GUIUtility::get_systemCopyBuffer());
            break;
        }
        case 3:
            // Opened once and then kept in the field, so later selection steps have a keyboard to
            // ask.
            if (field->keyboard.ObjectStart() == nullptr)
                field->keyboard = OndrelEngine::TouchScreenKeyboard::Open(field->textValue, OndrelEngine::TouchScreenKeyboardType::Default, false, false);
            field->editing = true;
            field->TakeKeyboardText(Managed(in.Text()));
            break;
        case 4:
            // Stored unchecked, so the reported selection can be negative or lie far outside the
            // text. It is kept even without a keyboard and answers a later query.
            g_SelectionStart = in.Int();
            g_SelectionLength = in.Int();
            if (field->keyboard.ObjectStart() != nullptr)
                field->CaretFromKeyboard();
            break;
        case 5:
            g_Composition = in.Text().substr(0, 64);
            field->RefreshDisplay();
            break;
        case 6:
            // Both ends are overwritten with arbitrary values, and clamping in place has to bring
            // them back into range before the check below: with a text of 5 units, neither -1 nor
            // 900 may survive.
            field->anchorIndex = in.Int();
            field->focusIndex = in.Int();
            field->ClampIndex(field->anchorIndex);
            field->ClampIndex(field->focusIndex);
            break;
        case 7:
            field->TypeCharacter(char16_t(in.Byte() | (in.Byte() << 8)));
            break;
        default:
            switch (in.Byte() % 6)
            {
            case 0: field->DeleteBackward(); break;
            case 1: field->DeleteForward(); break;
            case 2: field->StepLeft(in.Byte() & 1, in.Byte() & 1); break;
            case 3: field->StepRight(in.Byte() & 1, in.Byte() & 1); break;
            case 4: field->SelectedText(); break;
            // The remainder keeps its sign, so coordinates run from -999 to 999 and include points
            // left of or beyond the origin.
            default: field->IndexAtPoint(OndrelEngine::Vector2(float(in.Int() % 1000), float(in.Int() % 1000))); break;
            }
            break;
        }
        // Measured after the operation, so the ends are held against the new value. An end equal
        // to the length is valid (after the last unit), and anchor and focus may come in either
        // order.
        const int32_t length = field->textValue.get_Length();
        if (field->anchorIndex < 0 || field->anchorIndex > length || field->focusIndex < 0 || field->focusIndex > length)
            std::abort();
        // The ends adjusted for a composition are held to the length of the stored value alone,
        // without the composition's own units.
        const int32_t adjustedAnchor = field->AnchorWithComposition();
        const int32_t adjustedFocus = field->FocusWithComposition();
        if (adjustedAnchor < 0 || adjustedAnchor > length || adjustedFocus < 0 || adjustedFocus > length)
            std::abort();
        if (field->characterLimit > 0 && length > field->characterLimit)
            std::abort();
    }
    // Clears what would outlive this input, so the next one starts with no composition and no
    // queued events. The field lets go of its keyboard while its object still exists.
    g_Composition.clear();
    GetGUIEventManager()->Clear();
    field->keyboard = nullptr;
    s_Harness->Destroy(node);
    return 0;
}
