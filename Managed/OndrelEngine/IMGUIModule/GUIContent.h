// OndrelEngine.GUIContent: what a control shows, a caption, an image and a hint text (the engine
// reads the three fields in this order). The constructors and text readers controls need. Main
// thread.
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

    mr::String get_text() { return m_Caption; }
    void set_text(mr::String value) { m_Caption = value; }
    mr::Ref<Texture> get_image() { return m_Image; }
    void set_image(mr::Ref<Texture> value) { m_Image = value; }
    mr::String get_tooltip() { return m_HintText; }
    void set_tooltip(mr::String value) { m_HintText = value; }
};
} // namespace OndrelEngine
