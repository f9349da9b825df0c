// TextGraphic: the UI component that draws a string. Here its text, its font size and its
// preferred size for layout: the engine measures the text at the current settings (the width
// unbounded, the height at the rectangle's width), in canvas units. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"

namespace OndrelEngine::UI
{
class TextGraphic : public UiGraphic
{
    MR_CLASS(TextGraphic, UiGraphic)
public:
    mr::String text;
    int32_t fontSize;

    void ctor();

    virtual mr::String get_Text() { return text; }
    virtual void set_Text(mr::String value);
    int32_t get_FontSize() { return fontSize; }
    // Marks geometry and layout dirty when the size changes.
    void set_FontSize(int32_t value);

    float get_PreferredWidth();
    float get_PreferredHeight();
    static float INTERNAL_CALL_GetPreferredWidth(mr::Ref<TextGraphic> self, mr::String text, int32_t fontSize);
    static float INTERNAL_CALL_GetPreferredHeight(mr::Ref<TextGraphic> self, mr::String text, int32_t fontSize, float width);
};
} // namespace OndrelEngine::UI
