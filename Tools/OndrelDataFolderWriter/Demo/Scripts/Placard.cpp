/*
 * Prepares a text table, opens the screen one step later and fills the label on each showing. Two
 * flags carry the order: OnStarted sets m_Prepared once the table and language are in place, and
 * Update waits for it before it opens the screen a single time.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Placard.h"

#include <string>

#include "Game/Localization/LocalizationManager.h"
#include "Game/Localization/LocalizedTextTable.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::Demo
{
void Placard::OnStarted()
{
    mr::Ref<LocalizedTextTable> table = LocalizationManager::CreateTable(tableName);
    LocalizationManager::SetLanguage(language);
    // Logs the language the manager reports, not the field that was asked for.
    OndrelEngine::Debug::Log(mr::String::FromUtf8(
        ("Placard: table " + table->version.ToUtf8() + " in " + LocalizationManager::get_CurrentLanguage().ToUtf8()).c_str()));
    m_Prepared = true;
}

void Placard::SetShown(bool shown)
{
    Base::SetShown(shown);
    // Hiding needs only the base class's work; the label keeps its last text.
    if (!shown)
        return;
    if (!OndrelEngine::Object::op_Implicit(label))
    {
        OndrelEngine::Debug::LogError(u"Placard: no label to show its text in"_ms);
        return;
    }
    // The text is looked up on every showing, not kept from the preparation.
    label->set_Text(LocalizationManager::GetText(key, -1));
    OndrelEngine::Debug::Log(mr::String::FromUtf8(("Placard: shown with \"" + label->get_Text().ToUtf8() + "\"").c_str()));
}

// The screen opens once its set-up has found everything it switches (its canvas group comes
// after its listener), so not from within the preparation.
void Placard::Update()
{
    if (!m_Prepared || m_Opened)
        return;
    // Set before Open, so later updates return early and the screen is not opened again.
    m_Opened = true;
    Open();
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Placard, c)
{
    using Brelloq::Demo::Placard;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Placard");
    MR_FIELD(c, tableName, mr::Public);
    MR_FIELD(c, language, mr::Public);
    MR_FIELD(c, key, mr::Public);
    MR_FIELD(c, label, mr::Public);
    MR_FIELD(c, m_Prepared, mr::Private);
    MR_FIELD(c, m_Opened, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnStarted, mr::Public).Virtual();
    MR_METHOD(c, SetShown, mr::Public).Virtual();
    MR_METHOD(c, Update, mr::Private);
}
