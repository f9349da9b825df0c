// OndrelEngine.GUIContent: what a control shows, a caption, an image and a hint text (the engine
// reads the three fields in this order), and the shared temporary contents that let a plain text
// or image stand in for one (valid until the next call of the same function or the end of the GUI
// pass). Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Managed/OndrelEngine/IMGUIModule/IMGUIModuleAssembly.h"

namespace OndrelEngine
{
class GUIContent : public mr::Object
{
    MR_CLASS(GUIContent, mr::Object)
public:
    mr::String m_Caption;
    mr::Ref<Texture> m_Image;
    mr::String m_HintText;

private:
    struct Statics
    {
        mr::Ref<GUIContent> s_TempText;
        mr::Ref<GUIContent> s_TempImage;
        mr::Ref<GUIContent> s_TempTextImage;
        mr::Ref<GUIContent> s_NoContent; // empty text
    };
    MR_STATICS(Statics)

public:
    static void cctor();

    // Empty caption and hint, no image.
    void ctor() { ctor(mr::String::Empty(), nullptr, mr::String::Empty()); }
    void ctor(mr::String text) { ctor(text, nullptr, mr::String::Empty()); }
    void ctor(mr::String text, mr::Ref<Texture> image, mr::String tooltip)
    {
        Base::ctor();
        m_Caption = text;
        m_Image = image;
        m_HintText = tooltip;
    }
    // A copy of another content's three fields.
    void ctor(mr::Ref<GUIContent> source) { ctor(source->m_Caption, source->m_Image, source->m_HintText); }

    mr::String get_text() { return m_Caption; }
    void set_text(mr::String value) { m_Caption = value; }
    mr::Ref<Texture> get_image() { return m_Image; }
    void set_image(mr::Ref<Texture> value) { m_Image = value; }
    mr::String get_tooltip() { return m_HintText; }
    void set_tooltip(mr::String value) { m_HintText = value; }

    // The shared text content with that caption and an empty hint.
    static mr::Ref<GUIContent> TempText(mr::String text);
    // The shared image content with that image and an empty hint.
    static mr::Ref<GUIContent> TempImage(mr::Ref<Texture> image);
    // Empties the three shared contents; run at the end of every GUI pass.
    static void ClearTempContents();
    static mr::Ref<GUIContent> NoContent() { return S().s_NoContent; }
};
} // namespace OndrelEngine
