#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Typist.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUILayoutUtility.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"
#include "Platform/ManagedRuntime/Corlib/EnumHelpers.h"

namespace Brelloq::Demo
{
namespace OE = OndrelEngine;

void Typist::MakeSkin()
{
    m_Skin = mr::Cast<OE::GUISkin>(OE::ScriptableObject::CreateInstance(mr::TypeOf<OE::GUISkin>()));
    // Sized by padding alone: a captionless button measures its padding and one line of text.
    auto paddedStyle = [](int32_t horizontal, int32_t vertical) {
        mr::Ref<OE::GUIStyle> style = mr::New<OE::GUIStyle>();
        mr::Ref<OE::RectOffset> padding = style->get_paddingOffset();
        padding->set_left(horizontal);
        padding->set_right(horizontal);
        padding->set_top(vertical);
        padding->set_bottom(vertical);
        style->set_stretchWidth(false);
        return style;
    };
    m_Skin->set_button(paddedStyle(30, 2));
    m_Skin->set_horizontalSlider(paddedStyle(0, 0));
    m_Skin->set_horizontalSliderThumb(paddedStyle(5, 0));
}

std::string Typist::ShowControls()
{
    if (!m_Skin)
        MakeSkin();
    OE::GUI::SetCurrentSkin(m_Skin);
    for (int i = 0; i < 3; ++i)
        OE::GUI::LayoutButton(mr::String::Empty(), nullptr);
    m_SliderValue = OE::GUI::ShowHorizontalSlider(OE::Rect(0.0f, 70.0f, 110.0f, 20.0f), m_SliderValue, 0.0f, 10.0f);
    OE::GUI::OpenGroup(OE::Rect(0.0f, 100.0f, 50.0f, 50.0f));
    OE::GUI::CloseGroup();
    if (OE::Event::get_current()->get_rawType() != static_cast<int32_t>(OE::EventType::Repaint))
        return std::string();
    std::string placed;
    mr::Ref<OE::LayoutGroup> root = OE::GUILayoutUtility::get_currentLayout()->topGroup;
    for (int32_t i = 0; i < root->children->get_Count(); ++i)
    {
        const OE::Rect r = root->children->get_Item(i)->placedRect;
        placed += (i > 0 ? ", " : "") + std::to_string(static_cast<int>(r.m_XMin)) + " " + std::to_string(static_cast<int>(r.m_YMin)) + " " +
            std::to_string(static_cast<int>(r.m_Width)) + "x" + std::to_string(static_cast<int>(r.m_Height));
    }
    return placed;
}

void Typist::OnGUI()
{
    if (m_Reported)
        return;
    const std::string placed = ShowControls();
    if (OE::Event::get_current()->get_rawType() != static_cast<int32_t>(OE::EventType::Repaint))
        return;
    OE::GUI::SetNextControlName(mr::String::FromUtf8("entry"));
    const int32_t id = OE::GUIUtility::GetControlIdFor(7, OE::FocusType::Keyboard);
    if (m_Repaints++ == 0)
        m_FirstId = id;
    m_IdKept = m_IdKept && id == m_FirstId;
    if (m_Repaints < 2)
        return;
    OE::GUI::FocusControl(mr::String::FromUtf8("entry"));
    const bool focused = OE::GUIUtility::get_KeyboardControl() == id;
    OE::GUIUtility::set_KeyboardControl(0);
    mr::Ref<OE::Event> key = OE::Event::ParseKeyboardEvent(mr::String::FromUtf8("#a"));
    OE::Debug::Log(mr::String::FromUtf8(("Typist: \"#a\" is " + mr::EnumToString(static_cast<OE::EventType>(key->get_rawType())).ToUtf8() +
                                            " with modifiers " + std::to_string(key->get_modifiers()) + ", key " + std::to_string(key->get_keyCode()) +
                                            "; the control id " + (m_IdKept && id > 0 ? "stays" : "changes") + " over two repaints; focused by name " +
                                            (focused ? "yes" : "no"))
                                               .c_str()));
    OE::Debug::Log(mr::String::FromUtf8(("Typist: layout buttons at " + placed + "; the slider keeps " + std::to_string(static_cast<int>(m_SliderValue)) +
                                            " of 0 to 10")
                                               .c_str()));
    m_Reported = true;
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Typist, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Typist");
    MR_FIELD(c, m_Repaints, mr::Private).NonSerialized();
    MR_FIELD(c, m_FirstId, mr::Private).NonSerialized();
    MR_FIELD(c, m_IdKept, mr::Private).NonSerialized();
    MR_FIELD(c, m_Reported, mr::Private).NonSerialized();
    MR_FIELD(c, m_Skin, mr::Private).NonSerialized();
    MR_FIELD(c, m_SliderValue, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnGUI, mr::Private);
}
