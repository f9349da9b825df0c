// Runs the text editor on outside text: a field's text, a copy-buffer text, the field's kind
// (single or multi-line, masked) and a list of editing commands and typed characters, all read
// from the bytes. Checks that both indices stay within the text, that valid input (no lone
// surrogate in the text, the buffer or a typed pair) never gains a lone surrogate, and that a
// single-line field never gains a line break from a paste. The moves that place the caret from
// pixels need a font's measures and are left out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"
#include "Managed/OndrelEngine/IMGUIModule/IMGUIModuleAssembly.h"
#include "Managed/OndrelEngine/IMGUIModule/TextFieldEditor.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/Utf16Checks.h"

namespace TextFieldEditorFuzz
{
namespace OE = OndrelEngine;
using C = OE::TextEditCommand;

struct EditorFuzzReader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    bool More() const { return at < size; }
    char16_t Unit() { return static_cast<char16_t>(Byte() | (Byte() << 8)); }
    std::u16string Text()
    {
        std::u16string text(Byte() % 64, u'\0');
        for (char16_t& c : text)
            c = Unit();
        return text;
    }
};

using TestUtf16::HasLoneSurrogate;

size_t LineBreaks(std::u16string_view text)
{
    size_t count = 0;
    for (char16_t c : text)
        count += c == u'\n' || c == u'\r';
    return count;
}

constexpr C kCommands[] = {C::CaretLeft, C::CaretRight, C::CaretWordLeft, C::CaretWordRight, C::CaretParagraphForward, C::CaretParagraphBackward,
    C::CaretNextWordStart, C::CaretPreviousWordEnd, C::ExtendLeft, C::ExtendRight, C::ExtendPreviousWordEnd, C::ExtendNextWordStart,
    C::ExtendParagraphBackward, C::ExtendParagraphForward, C::DeleteForward, C::DeleteBackward, C::DeleteWordBackward, C::DeleteWordForward,
    C::DeleteToLineStart, C::CutSelection, C::CopySelection, C::PasteText, C::SelectEverything};
} // namespace TextFieldEditorFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace TextFieldEditorFuzz;
    SetConsolePrintHook(&SilentFuzzConsole);
    // Never destroyed: the world stays for every input of the run.
    // The GUI module too: the editor asks it for the keyboard control.
    static ScriptHarness::Harness* s_Harness = [] {
        ScriptHarness::Harness* harness = new ScriptHarness::Harness({OE::kIMGUIModuleAssembly});
        CreateIMGUIModule();
        return harness;
    }();
    (void)s_Harness;
    EditorFuzzReader in{data, size};
    const uint8_t kind = in.Byte();
    const std::u16string text = in.Text();
    const std::u16string paste = in.Text();
    bool valid = !HasLoneSurrogate(text) && !HasLoneSurrogate(paste);

    mr::Ref<OE::TextFieldEditor> editor = mr::New<OE::TextFieldEditor>();
    editor->controlId = -1;
    editor->isMultiline = (kind & 1) != 0;
    editor->isPasswordField = (kind & 2) != 0;
    editor->set_text(mr::String::FromUtf16(text.data(), text.size()));
    editor->set_caretIndex(static_cast<int32_t>(static_cast<int8_t>(in.Byte())));
    editor->set_selectionIndex(static_cast<int32_t>(static_cast<int8_t>(in.Byte())));
    // Indices a script placed inside a pair make no valid input either.
    auto insidePair = [&text](int32_t index) { return index > 0 && index < static_cast<int32_t>(text.size()) && text[index] >= 0xDC00 && text[index] <= 0xDFFF; };
    if (insidePair(editor->get_caretIndex()) || insidePair(editor->get_selectionIndex()))
        valid = false;
    OE::GUIUtility::set_systemCopyBuffer(mr::String::FromUtf16(paste.data(), paste.size()));
    for (int step = 0; step < 64 && in.More(); ++step)
    {
        const uint8_t op = in.Byte();
        const std::u16string before(editor->get_text().View());
        // Pairs go in whole at a pair boundary, as a keyboard types them.
        const bool atPairBoundary = editor->get_caretIndex() == 0 || editor->get_caretIndex() == static_cast<int32_t>(before.size()) ||
                                    !(before[editor->get_caretIndex()] >= 0xDC00 && before[editor->get_caretIndex()] <= 0xDFFF);
        if (op % 32 < static_cast<int>(std::size(kCommands)))
            editor->Perform(kCommands[op % 32]);
        else if (op % 32 == 30)
        {
            const char16_t c = in.Unit();
            if (c >= 0xD800 && c <= 0xDFFF)
                valid = false;
            editor->InsertCharacter(c);
        }
        else
        {
            const std::u16string pair = u"\U0001F600";
            if (!atPairBoundary || editor->get_hasSelection())
                continue;
            editor->ReplaceSelectedText(mr::String::FromUtf16(pair.data(), pair.size()));
        }
        const std::u16string_view after = editor->get_text().View();
        const int32_t length = static_cast<int32_t>(after.size());
        if (editor->get_caretIndex() < 0 || editor->get_caretIndex() > length || editor->get_selectionIndex() < 0 ||
            editor->get_selectionIndex() > length)
            std::abort();
        if (valid && HasLoneSurrogate(after))
            std::abort();
        if (!editor->isMultiline && op % 32 == static_cast<uint8_t>(21) && LineBreaks(after) > LineBreaks(before))
            std::abort();
    }
    OE::GUIUtility::set_systemCopyBuffer(mr::String::Empty());
    return 0;
}
