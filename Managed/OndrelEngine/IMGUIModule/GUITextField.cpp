// GUI's text field and text area in their least form: keyboard focus by click, appended typed
// characters, backspace, the length limit, and the text drawn with the field's style.
#include <string>

#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"

namespace OndrelEngine
{
namespace
{
constexpr int32_t kBackspaceKey = 8;
constexpr int32_t kTabKey = 9;
constexpr char16_t kTab = u'\t';
constexpr char16_t kNewline = u'\n';

mr::Ref<GUIStyle> FieldStyle(bool multiline)
{
    mr::Ref<GUISkin> skin = GUI::GetCurrentSkin();
    if (!skin)
        mr::Throw<System::NullReferenceException>(mr::String::FromUtf8("No GUI skin is current: no default skin was found"));
    mr::Ref<GUIStyle> style = multiline ? skin->m_textArea : skin->m_textField;
    return style ? style : skin->get_label();
}

// The first maxLength units of text (all of it for a negative limit).
std::u16string Limited(std::u16string text, int32_t maxLength)
{
    if (maxLength >= 0 && text.size() > static_cast<size_t>(maxLength))
        text.resize(static_cast<size_t>(maxLength));
    return text;
}
} // namespace

mr::String GUI::EditTextField(Rect position, mr::String text, int32_t maxLength)
{
    GUIUtility::CheckInGUI();
    const int32_t id = GUIUtility::GetControlIdFor(0, FocusType::Keyboard, position);
    return RunTextField(position, id, text, false, maxLength, FieldStyle(false));
}

mr::String GUI::EditTextArea(Rect position, mr::String text, int32_t maxLength)
{
    GUIUtility::CheckInGUI();
    const int32_t id = GUIUtility::GetControlIdFor(0, FocusType::Keyboard, position);
    return RunTextField(position, id, text, true, maxLength, FieldStyle(true));
}

mr::String GUI::RunTextField(Rect position, int32_t id, mr::String text, bool multiline, int32_t maxLength, mr::Ref<GUIStyle> style)
{
    GUIUtility::CheckInGUI();
    std::u16string edited = Limited(text ? std::u16string(text.View()) : std::u16string(), maxLength);
    bool changed = false;
    mr::Ref<Event> current = Event::get_current();
    const int32_t type = current ? current->GetTypeForControl(id) : static_cast<int32_t>(EventType::Ignore);
    switch (static_cast<EventType>(type))
    {
    case EventType::MouseDown:
        if (position.Contains(current->get_mousePosition()))
        {
            GUIUtility::set_KeyboardControl(id);
            current->Use();
        }
        break;
    case EventType::KeyDown:
    {
        if (GUIUtility::get_KeyboardControl() != id)
            break;
        const char16_t character = current->get_character();
        const int32_t key = current->get_keyCode();
        if (key == kTabKey || character == kTab)
            break;
        if (key == kBackspaceKey)
        {
            if (!edited.empty())
            {
                // A surrogate pair goes as one character.
                const bool pair = edited.size() >= 2 && edited.back() >= 0xDC00 && edited.back() <= 0xDFFF &&
                                  edited[edited.size() - 2] >= 0xD800 && edited[edited.size() - 2] <= 0xDBFF;
                edited.resize(edited.size() - (pair ? 2 : 1));
                changed = true;
            }
            current->Use();
            break;
        }
        if (character == kNewline && !multiline)
            break;
        if (character != 0)
        {
            edited.push_back(character);
            changed = true;
        }
        current->Use();
        break;
    }
    case EventType::Repaint:
        ShowLabel(position, GUIContent::TempText(mr::String::FromUtf16(edited.data(), edited.size())), style);
        break;
    default:
        break;
    }
    if (GUIUtility::get_KeyboardControl() == id)
        GUIUtility::set_textFieldInput(true);
    if (!changed)
        return text ? (text.get_Length() == static_cast<int32_t>(edited.size()) ? text : mr::String::FromUtf16(edited.data(), edited.size())) : mr::String::Empty();
    set_changed(true);
    edited = Limited(std::move(edited), maxLength);
    return mr::String::FromUtf16(edited.data(), edited.size());
}
} // namespace OndrelEngine
