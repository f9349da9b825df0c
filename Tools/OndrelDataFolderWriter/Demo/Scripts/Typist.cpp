/*
 * Checks keyboard control ids, focus by name and key parsing from inside OnGUI, using repaint
 * events only. The first repaint stores the control's id, the second compares against it, runs the
 * focus and parsing checks and logs the result. The fields carry this progress from one call to
 * the next, and m_Reported ends the work for good.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Typist.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"
#include "Platform/ManagedRuntime/Corlib/EnumHelpers.h"

namespace Brelloq::Demo
{
void Typist::OnGUI()
{
    namespace OE = OndrelEngine;
    if (m_Reported || OE::Event::get_current()->get_rawType() != static_cast<int32_t>(OE::EventType::Repaint))
        return;
    // The name goes to the control that follows, so it is set before the id is asked for in each
    // pass.
    OE::GUI::SetNextControlName(mr::String::FromUtf8("entry"));
    const int32_t id = OE::GUIUtility::GetControlIdFor(7, OE::FocusType::Keyboard);
    if (m_Repaints++ == 0)
        m_FirstId = id;
    // In the first repaint this compares the id with itself; a later mismatch clears the flag and
    // nothing sets it again.
    m_IdKept = m_IdKept && id == m_FirstId;
    if (m_Repaints < 2)
        return;
    OE::GUI::FocusControl(mr::String::FromUtf8("entry"));
    // Read before the next line clears the keyboard focus; the other order would compare with 0.
    const bool focused = OE::GUIUtility::get_KeyboardControl() == id;
    OE::GUIUtility::set_KeyboardControl(0);
    mr::Ref<OE::Event> key = OE::Event::ParseKeyboardEvent(mr::String::FromUtf8("#a"));
    // An id of 0 or below is reported as "changes" even when both passes gave the same one.
    OE::Debug::Log(mr::String::FromUtf8(("Typist: \"#a\" is " + mr::EnumToString(static_cast<OE::EventType>(key->get_rawType())).ToUtf8() +
                                            " with modifiers " + std::to_string(key->get_modifiers()) + ", key " + std::to_string(key->get_keyCode()) +
                                            "; the control id " + (m_IdKept && id > 0 ? "stays" : "changes") + " over two repaints; focused by name " +
                                            (focused ? "yes" : "no"))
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
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnGUI, mr::Private);
}
