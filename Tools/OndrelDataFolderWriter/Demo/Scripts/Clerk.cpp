#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Clerk.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/EventType.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIStyle.h"

namespace Brelloq::Demo
{
namespace
{
namespace OE = OndrelEngine;

mr::Ref<OE::GUIContent> ClerkContent(const char* text)
{
    return mr::New<OE::GUIContent>(mr::String::FromUtf8(text));
}

const char* ClerkWindowName(int32_t id)
{
    return id == Clerk::kLedgerId ? "Ledger" : id == Clerk::kStampId ? "Stamp" : "none";
}
} // namespace

void Clerk::Start()
{
    m_Skin = mr::Cast<OE::GUISkin>(OE::ScriptableObject::CreateInstance(mr::TypeOf<OE::GUISkin>()));
    m_Plain = mr::New<OE::GUIStyle>();
    m_WindowStyle = mr::New<OE::GUIStyle>();
    // Windows are panels of the white texture (the focused one in its on state), tinted by their
    // colour, so the front one hides the other.
    m_WindowStyle->get_normalState()->set_backgroundTexture(OE::Texture2D::get_whiteTexture());
    m_WindowStyle->get_onNormalState()->set_backgroundTexture(OE::Texture2D::get_whiteTexture());
    m_Skin->set_label(m_Plain);
    m_Skin->set_button(m_Plain);
    m_Skin->set_window(m_WindowStyle);
    m_Caption = ClerkContent("The clerk's desk");
    m_Bell = ClerkContent("Bell");
    m_LedgerTitle = ClerkContent("Ledger");
    m_StampTitle = ClerkContent("Stamp");
    m_Sign = ClerkContent("Sign");
    m_Press = ClerkContent("Press");
    m_Note = mr::String::FromUtf8("note");
    // In pixels of the 1334 x 750 screen: the windows overlap where their buttons do (x 580 to
    // 680, y 580 to 640); the Stamp's button reaches out to the right of the Ledger.
    m_LedgerRect = OE::Rect(400.0f, 480.0f, 300.0f, 200.0f);
    m_StampRect = OE::Rect(560.0f, 520.0f, 300.0f, 200.0f);
    mr::Ref<Clerk> self(this);
    m_LedgerFunction = mr::New<OE::GUI::WindowFunction>(mr::Bind<&Clerk::DrawLedger>(self));
    m_StampFunction = mr::New<OE::GUI::WindowFunction>(mr::Bind<&Clerk::DrawStamp>(self));
}

void Clerk::OnGUI()
{
    if (!m_Skin)
        return;
    mr::Ref<OE::Event> event = OE::Event::get_current();
    const int32_t type = event->get_type();
    if (m_Repaints < openAfter)
    {
        if (type == static_cast<int32_t>(OE::EventType::Repaint))
            ++m_Repaints;
        return;
    }
    // Each event's layout pass comes first; in its input pass the windows take the event before
    // this script, and a mouse down that no window got leaves none focused.
    if (type == static_cast<int32_t>(OE::EventType::Layout))
        m_WindowTookDown = false;
    else if (type == static_cast<int32_t>(OE::EventType::MouseDown) && !m_WindowTookDown)
        m_Focused = 0;
    OE::GUI::SetCurrentSkin(m_Skin);
    OE::GUI::ShowLabel(OE::Rect(20.0f, 560.0f, 300.0f, 30.0f), m_Caption, m_Plain);
    if (OE::GUI::ShowButton(OE::Rect(20.0f, 600.0f, 160.0f, 60.0f), m_Bell, m_Plain))
        Report("the bell rang", ++m_Rings);
    // The note below the bell: a tap opens the on-screen keyboard, whose text the field shows, and
    // the field reports a change when the keyboard is done. What other controls changed in this
    // pass stays changed.
    const bool changedBefore = OE::GUI::get_changed();
    OE::GUI::set_changed(false);
    m_Note = OE::GUI::EditTextField(OE::Rect(20.0f, 680.0f, 360.0f, 50.0f), m_Note, 24);
    if (OE::GUI::get_changed())
        OE::Debug::Log(mr::String::FromUtf8(("Clerk: the note reads \"" + m_Note.ToUtf8() + "\" (" + std::to_string(++m_NoteEdits) + ")").c_str()));
    OE::GUI::set_changed(changedBefore || OE::GUI::get_changed());
    // A window keeps the colour it was declared in: a pale yellow ledger, a pale blue stamp.
    OE::GUI::set_color(OE::Color(1.0f, 0.95f, 0.75f, 1.0f));
    m_LedgerRect = OE::GUI::RunWindow(kLedgerId, m_LedgerRect, m_LedgerFunction, m_LedgerTitle, m_WindowStyle, m_Skin, false);
    OE::GUI::set_color(OE::Color(0.75f, 0.88f, 1.0f, 1.0f));
    m_StampRect = OE::GUI::RunWindow(kStampId, m_StampRect, m_StampFunction, m_StampTitle, m_WindowStyle, m_Skin, false);
    OE::GUI::set_color(OE::Color(1.0f, 1.0f, 1.0f, 1.0f));
}

void Clerk::DrawLedger(int32_t id)
{
    DrawWindow(id, m_Sign, m_LedgerPresses);
}

void Clerk::DrawStamp(int32_t id)
{
    DrawWindow(id, m_Press, m_StampPresses);
}

void Clerk::DrawWindow(int32_t id, mr::Ref<OE::GUIContent> button, int32_t& presses)
{
    const int32_t type = OE::Event::get_current()->get_type();
    if (type == static_cast<int32_t>(OE::EventType::Repaint))
    {
        // Windows are drawn back to front: the last one drawn is in front.
        m_Front = id;
    }
    else if (type == static_cast<int32_t>(OE::EventType::MouseDown))
    {
        m_Focused = id;
        m_WindowTookDown = true;
    }
    if (OE::GUI::ShowButton(OE::Rect(20.0f, 60.0f, 260.0f, 100.0f), button, m_Plain))
        Report(id == kLedgerId ? "the Ledger's button was pressed" : "the Stamp's button was pressed", ++presses);
}

void Clerk::Report(const char* what, int32_t count)
{
    OE::Debug::Log(mr::String::FromUtf8((std::string("Clerk: ") + what + " (" + std::to_string(count) + "); in front: " + ClerkWindowName(m_Front) +
                                            ", focused: " + ClerkWindowName(m_Focused))
                                            .c_str()));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Clerk, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Clerk");
    MR_FIELD(c, openAfter, mr::Public);
    MR_FIELD(c, m_Repaints, mr::Private).NonSerialized();
    MR_FIELD(c, m_Rings, mr::Private).NonSerialized();
    MR_FIELD(c, m_LedgerPresses, mr::Private).NonSerialized();
    MR_FIELD(c, m_StampPresses, mr::Private).NonSerialized();
    MR_FIELD(c, m_Focused, mr::Private).NonSerialized();
    MR_FIELD(c, m_Front, mr::Private).NonSerialized();
    MR_FIELD(c, m_WindowTookDown, mr::Private).NonSerialized();
    MR_FIELD(c, m_LedgerRect, mr::Private).NonSerialized();
    MR_FIELD(c, m_StampRect, mr::Private).NonSerialized();
    MR_FIELD(c, m_Note, mr::Private).NonSerialized();
    MR_FIELD(c, m_NoteEdits, mr::Private).NonSerialized();
    MR_FIELD(c, m_Skin, mr::Private).NonSerialized();
    MR_FIELD(c, m_Plain, mr::Private).NonSerialized();
    MR_FIELD(c, m_WindowStyle, mr::Private).NonSerialized();
    MR_FIELD(c, m_Caption, mr::Private).NonSerialized();
    MR_FIELD(c, m_Bell, mr::Private).NonSerialized();
    MR_FIELD(c, m_LedgerTitle, mr::Private).NonSerialized();
    MR_FIELD(c, m_StampTitle, mr::Private).NonSerialized();
    MR_FIELD(c, m_Sign, mr::Private).NonSerialized();
    MR_FIELD(c, m_Press, mr::Private).NonSerialized();
    MR_FIELD(c, m_LedgerFunction, mr::Private).NonSerialized();
    MR_FIELD(c, m_StampFunction, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnGUI, mr::Private);
    MR_METHOD(c, DrawLedger, mr::Private);
    MR_METHOD(c, DrawStamp, mr::Private);
}
