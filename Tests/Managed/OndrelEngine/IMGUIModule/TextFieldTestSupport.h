// A monospaced stand-in for the engine's text measuring, for the text editor and text field
// tests: the cursor pixel of an index is (x + 8 × column, y + 16 × line) of the rectangle, the
// cursor index of a pixel its inverse (nearest column, clamped to the line), a line is 16 high and
// a text measures 8 × its longest line by 16 × its lines. Also a live font whose characters are
// every one but "x", and the platform faked to one without an on-screen keyboard.
#pragma once

#include <algorithm>
#include <cmath>
#include <string_view>

#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIContent.h"
#include "Managed/OndrelEngine/IMGUIModule/TextFieldEditor.h"
#include "Managed/OndrelEngine/TextRenderingModule/Font.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace TextFieldTest
{
namespace OE = OndrelEngine;
using Fake = ScriptingTestHarness::FakeInternalCall;

inline std::u16string_view CaptionOf(const mr::Ref<OE::GUIContent>& content)
{
    return content ? content->m_Caption.View() : std::u16string_view();
}

inline OE::Vector2 MonoPixel(std::u16string_view text, int32_t index)
{
    index = std::clamp(index, 0, static_cast<int32_t>(text.size()));
    int32_t line = 0;
    int32_t column = 0;
    for (int32_t i = 0; i < index; ++i)
    {
        if (text[i] == u'\n')
        {
            ++line;
            column = 0;
        }
        else
            ++column;
    }
    return OE::Vector2(8.0f * static_cast<float>(column), 16.0f * static_cast<float>(line));
}

inline int32_t MonoIndex(std::u16string_view text, OE::Vector2 pixel)
{
    const int32_t wantedLine = std::max(0, static_cast<int32_t>(std::floor(pixel.y / 16.0f)));
    const int32_t wantedColumn = std::max(0, static_cast<int32_t>(std::lround(pixel.x / 8.0f)));
    int32_t line = 0;
    int32_t start = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(text.size()) && line < wantedLine; ++i)
        if (text[i] == u'\n')
        {
            ++line;
            start = i + 1;
        }
    if (line < wantedLine)
        return static_cast<int32_t>(text.size());
    int32_t end = start;
    while (end < static_cast<int32_t>(text.size()) && text[end] != u'\n')
        ++end;
    return std::min(start + wantedColumn, end);
}

class MonospacedStyle
{
public:
    Fake pixel{"OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
        +[](mr::IntPtr, OE::Rect* r, mr::Ref<OE::GUIContent> c, int32_t index, OE::Vector2* result) {
            *result = MonoPixel(CaptionOf(c), index) + OE::Vector2(r->m_XMin, r->m_YMin);
        }};
    Fake index{"OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex",
        +[](mr::IntPtr, OE::Rect* r, mr::Ref<OE::GUIContent> c, OE::Vector2* p) {
            return MonoIndex(CaptionOf(c), *p - OE::Vector2(r->m_XMin, r->m_YMin));
        }};
    Fake lineHeight{"OndrelEngine.GUIStyle::Internal_GetLineHeight", +[](mr::IntPtr) { return 16.0f; }};
    Fake size{"OndrelEngine.GUIStyle::Internal_CalcSize", +[](mr::IntPtr, mr::Ref<OE::GUIContent> c, OE::Vector2* result) {
                  const std::u16string_view text = CaptionOf(c);
                  float widest = 0.0f;
                  for (int32_t i = 0; i <= static_cast<int32_t>(text.size()); ++i)
                      widest = std::max(widest, MonoPixel(text, i).x);
                  *result = OE::Vector2(widest, MonoPixel(text, static_cast<int32_t>(text.size())).y + 16.0f);
              }};
    Fake height{"OndrelEngine.GUIStyle::Internal_CalcHeight", +[](mr::IntPtr, mr::Ref<OE::GUIContent> c, float) {
                    const std::u16string_view text = CaptionOf(c);
                    return MonoPixel(text, static_cast<int32_t>(text.size())).y + 16.0f;
                }};
};

// A font wrapper that counts as alive and lacks only "x".
inline mr::Ref<OE::Font> LiveFontWithoutX()
{
    mr::Ref<OE::Font> font = mr::New<OE::Font>();
    font->cachedPtr.m_Value = 1;
    return font;
}

class DesktopPlatform
{
public:
    Fake platform{"OndrelEngine.Application::get_platform", +[] { return 7; }};
    Fake hasCharacter{"OndrelEngine.Font::HasCharacter", +[](mr::Ref<OE::Font>, char16_t c) { return c != u'x'; }};
};

inline mr::String Utf16(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

// An editor on the monospaced style over a 400 × 32 field.
inline mr::Ref<OE::TextFieldEditor> NewEditor(std::u16string_view text, int32_t caret, int32_t selection, bool multiline = false)
{
    mr::Ref<OE::TextFieldEditor> editor = mr::New<OE::TextFieldEditor>();
    editor->style = mr::New<OE::GUIStyle>();
    editor->isMultiline = multiline;
    editor->controlId = 9999; // never the keyboard control: focus stays as it is
    editor->m_Position = OE::Rect(0.0f, 0.0f, 400.0f, 32.0f);
    editor->set_text(Utf16(text));
    editor->set_caretIndex(caret);
    editor->set_selectionIndex(selection);
    return editor;
}
} // namespace TextFieldTest
