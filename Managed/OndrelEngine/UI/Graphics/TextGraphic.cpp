#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"

#include "Managed/OndrelEngine/UI/UIAssembly.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine::UI
{
void TextGraphic::ctor()
{
    text = mr::String::Empty();
    fontSize = 14;
    Base::ctor();
}

void TextGraphic::set_Text(mr::String value)
{
    if (mr::String::IsNullOrEmpty(value))
    {
        if (mr::String::IsNullOrEmpty(text))
            return;
        text = mr::String::Empty();
        MarkGeometryDirty();
        return;
    }
    if (value == text)
        return;
    text = value;
    MarkGeometryDirty();
    MarkLayoutDirty();
}

void TextGraphic::set_FontSize(int32_t value)
{
    if (value == fontSize)
        return;
    fontSize = value;
    MarkGeometryDirty();
    MarkLayoutDirty();
}

float TextGraphic::get_PreferredWidth()
{
    return INTERNAL_CALL_GetPreferredWidth(mr::Ref<TextGraphic>(this), get_Text(), fontSize);
}

float TextGraphic::get_PreferredHeight()
{
    return INTERNAL_CALL_GetPreferredHeight(mr::Ref<TextGraphic>(this), get_Text(), fontSize, PixelSnappedRect().get_width());
}

float TextGraphic::INTERNAL_CALL_GetPreferredWidth(mr::Ref<TextGraphic> self, mr::String text, int32_t fontSize)
{
    return MR_ICALL("OndrelEngine.UI.TextGraphic::INTERNAL_CALL_GetPreferredWidth(OndrelEngine.UI.TextGraphic,System.String,System.Int32)",
        float (*)(mr::Ref<TextGraphic>, mr::String, int32_t))(self, text, fontSize);
}

float TextGraphic::INTERNAL_CALL_GetPreferredHeight(mr::Ref<TextGraphic> self, mr::String text, int32_t fontSize, float width)
{
    return MR_ICALL("OndrelEngine.UI.TextGraphic::INTERNAL_CALL_GetPreferredHeight(OndrelEngine.UI.TextGraphic,System.String,System.Int32,"
                    "System.Single)",
        float (*)(mr::Ref<TextGraphic>, mr::String, int32_t, float))(self, text, fontSize, width);
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::TextGraphic, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TextGraphic");
    MR_FIELD(c, text, mr::Protected);
    MR_FIELD(c, fontSize, mr::Protected);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Text, mr::Public).Virtual();
    MR_METHOD(c, set_Text, mr::Public).Virtual();
    MR_PROPERTY(c, FontSize);
    MR_PROPERTY_GET(c, PreferredWidth);
    MR_PROPERTY_GET(c, PreferredHeight);
    MR_STATIC_METHOD(c, INTERNAL_CALL_GetPreferredWidth, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_GetPreferredHeight, mr::Private);
}
