// The text editor's key map: the 37 key descriptions bound to editing commands, in binding
// order (a later equal description would replace an earlier one), and the lookup a text field
// makes for each key press.
#include <iterator>

#include "Managed/OndrelEngine/IMGUIModule/TextFieldEditor.h"

namespace OndrelEngine
{
namespace
{
// Binds key descriptions to editing commands and turns a key press into a command. The constant
// table is parsed into events once, on the first lookup, and the resulting map is kept in the
// class statics that every editor shares. A lookup hides caps lock from the event, searches the
// map, runs the command on this editor and then puts the modifiers back. The map must exist before
// a binding is added, so the lookup builds it first.
struct KeyBinding
{
    const char16_t* description;
    TextEditCommand command;
};

// "#" shift, "^" control, "&" alt, "%" command.
constexpr KeyBinding kKeyBindings[] = {
    {u"left", TextEditCommand::CaretLeft},
    {u"right", TextEditCommand::CaretRight},
    {u"up", TextEditCommand::CaretUp},
    {u"down", TextEditCommand::CaretDown},
    {u"#left", TextEditCommand::ExtendLeft},
    {u"#right", TextEditCommand::ExtendRight},
    {u"#up", TextEditCommand::ExtendUp},
    {u"#down", TextEditCommand::ExtendDown},
    {u"delete", TextEditCommand::DeleteForward},
    {u"backspace", TextEditCommand::DeleteBackward},
    {u"#backspace", TextEditCommand::DeleteBackward},
    {u"home", TextEditCommand::CaretVisualLineStart},
    {u"end", TextEditCommand::CaretVisualLineEnd},
    {u"^left", TextEditCommand::CaretWordLeft},
    {u"^right", TextEditCommand::CaretWordRight},
    {u"^up", TextEditCommand::CaretParagraphBackward},
    {u"^down", TextEditCommand::CaretParagraphForward},
    {u"&left", TextEditCommand::CaretPreviousWordEnd},
    {u"&right", TextEditCommand::CaretNextWordStart},
    {u"&up", TextEditCommand::CaretParagraphBackward},
    {u"&down", TextEditCommand::CaretParagraphForward},
    {u"#^left", TextEditCommand::ExtendPreviousWordEnd},
    {u"#^right", TextEditCommand::ExtendNextWordStart},
    {u"#^up", TextEditCommand::ExtendParagraphBackward},
    {u"#^down", TextEditCommand::ExtendParagraphForward},
    {u"#home", TextEditCommand::ExtendVisualLineStart},
    {u"#end", TextEditCommand::ExtendVisualLineEnd},
    {u"^delete", TextEditCommand::DeleteWordForward},
    {u"^backspace", TextEditCommand::DeleteWordBackward},
    {u"%backspace", TextEditCommand::DeleteToLineStart},
    {u"^a", TextEditCommand::SelectEverything},
    {u"^x", TextEditCommand::CutSelection},
    {u"^c", TextEditCommand::CopySelection},
    {u"^v", TextEditCommand::PasteText},
    {u"#delete", TextEditCommand::CutSelection},
    {u"^insert", TextEditCommand::CopySelection},
    {u"#insert", TextEditCommand::PasteText},
};
// Adding or removing a row without changing the constant in the header stops the build here, which
// keeps index loops over the table in range.
static_assert(std::size(kKeyBindings) == TextFieldEditor::kKeyDescriptionCount, "the key map binds 37 descriptions");

constexpr int32_t kCapsLockModifier = static_cast<int32_t>(EventModifiers::CapsLock);
} // namespace

// The index is not checked and must be 0 to 36: 0 gives "left", 36 gives "#insert". The view
// points at a literal, so it stays valid for the whole run.
std::u16string_view TextFieldEditor::KeyDescriptionAt(int32_t index)
{
    return kKeyBindings[index].description;
}

TextEditCommand TextFieldEditor::KeyCommandAt(int32_t index)
{
    return kKeyBindings[index].command;
}

// The parsed event is the key, so two descriptions that parse to equal events share one entry and
// the later command wins. The map must already exist.
void TextFieldEditor::Bind(mr::String description, TextEditCommand command)
{
    S().s_KeyMap->set_Item(Event::ParseKeyboardEvent(description), static_cast<int32_t>(command));
}

void TextFieldEditor::BuildKeyMap()
{
    Statics& s = S();
    if (s.s_KeyMap)
        return;
    // Stored before the loop because Bind writes through the static, not through a local.
    s.s_KeyMap = mr::New<KeyMap>();
    for (const KeyBinding& binding : kKeyBindings)
    {
        const std::u16string_view text = binding.description;
        Bind(mr::String::FromUtf16(text.data(), text.size()), binding.command);
    }
}

bool TextFieldEditor::ApplyKeyBinding(mr::Ref<Event> event)
{
    BuildKeyMap();
    const int32_t modifiers = event->get_modifiers();
    // Caps lock never changes what a key does; the event is handed back as it came (an event
    // without it is looked up as it is).
    struct RestoreModifiers
    {
        Event* event;
        int32_t modifiers;
        ~RestoreModifiers()
        {
            if (event != nullptr)
                event->set_modifiers(modifiers);
        }
    };
    const bool capsLock = (modifiers & kCapsLockModifier) != 0;
    // Declared before the caps lock bit is cleared, so each way out, including a raised exception,
    // restores the saved modifiers. Without caps lock the pointer is null and the destructor does
    // nothing.
    const RestoreModifiers restore{capsLock ? event.get() : nullptr, modifiers};
    // With caps lock on, shift and left would not equal the parsed "#left"; with the bit cleared
    // the lookup finds it and yields 18, ExtendLeft.
    if (capsLock)
        event->set_modifiers(modifiers & ~kCapsLockModifier);
    int32_t command = 0;
    if (!S().s_KeyMap->TryGetValue(event, command))
        return false;
    // Perform's result, whether the text changed, is dropped: true here means the key was bound,
    // so a plain caret move also returns true.
    Perform(static_cast<TextEditCommand>(command));
    return true;
}
} // namespace OndrelEngine
