/*
 * Brings up a text entry field at a set update and listens to it from then on. Update does the
 * set-up once; afterwards the field's events drive the class, Changed counting edits and Submitted
 * reporting and clearing that count.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Scribe.h"

#include <cstdio>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/TouchScreenKeyboard.h"
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"

namespace Brelloq::Demo
{
void Scribe::Update()
{
    // Only the update whose number equals showAfter passes, so the listeners are added once.
    // Counting from zero, the first update is number 1, and a showAfter of 0 is not met.
    if (++m_Updates != showAfter)
        return;
    if (!OndrelEngine::Object::op_Implicit(entry))
    {
        OndrelEngine::Debug::Log(mr::String::FromUtf8("Scribe: no entry object"));
        return;
    }
    // Activated before the listeners are added, so changes raised during activation itself are not
    // counted.
    entry->SetActive(true);
    mr::Ref<OndrelEngine::UI::TextEntryField> field = entry->GetComponent<OndrelEngine::UI::TextEntryField>();
    if (!OndrelEngine::Object::op_Implicit(field))
    {
        OndrelEngine::Debug::Log(mr::String::FromUtf8("Scribe: no entry field on the entry object"));
        return;
    }
    mr::Ref<Scribe> self(this);
    field->get_onValueChanged()->AddListener(mr::New<System::Action<mr::String>>(mr::Bind<&Scribe::Changed>(self)));
    field->get_onSubmit()->AddListener(mr::New<System::Action<mr::String>>(mr::Bind<&Scribe::Submitted>(self)));
    char line[160];
    // A long object name is cut to fit the 160 characters, not written past them.
    std::snprintf(line, sizeof(line), "Scribe: entry field %s shown at update %d, on-screen keyboard %s, limit %d", entry->get_name().ToUtf8().c_str(),
        m_Updates, OndrelEngine::TouchScreenKeyboard::get_isSupported() ? "supported" : "not supported", field->get_characterLimit());
    OndrelEngine::Debug::Log(mr::String::FromUtf8(line));
}

// The new text is ignored; only the number of changes matters.
void Scribe::Changed(mr::String)
{
    ++m_Changes;
}

void Scribe::Submitted(mr::String value)
{
    const std::string text = "Scribe: submitted \"" + value.ToUtf8() + "\" (" + std::to_string(m_Changes) + " value changes heard)";
    // Cleared after the text is built: three edits and a submit report 3, and the next submission
    // counts from 0.
    m_Changes = 0;
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Scribe, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Scribe");
    MR_FIELD(c, entry, mr::Public);
    MR_FIELD(c, showAfter, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Changes, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, Changed, mr::Private);
    MR_METHOD(c, Submitted, mr::Private);
}
