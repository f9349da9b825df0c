/*
 * Prepares the text table in Awake, then logs the label's text in two languages. Awake picks the
 * first language; Update later switches to the second and calls Report, which reads whatever the
 * label holds at that moment. The steps run on the count in m_Updates.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Linguist.h"

#include <cstdio>
#include <string>

#include "Game/Localization/LocalizationManager.h"
#include "Game/Localization/LocalizedTextTable.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::Demo
{
void Linguist::Awake()
{
    mr::Ref<LocalizedTextTable> table = LocalizationManager::CreateTable(tableName);
    std::string languages;
    mr::Array<mr::String> codes = table->GetLanguageCodes();
    for (int32_t i = 0; i < codes.get_Length(); ++i)
        languages += (i == 0 ? "" : ", ") + codes.Data()[i].ToUtf8();
    OndrelEngine::Debug::Log(mr::String::FromUtf8(("Linguist: table " + table->version.ToUtf8() + " in " + languages).c_str()));
    LocalizationManager::SetLanguage(firstLanguage);
}

void Linguist::Update()
{
    ++m_Updates;
    if (m_Updates == switchAfter)
        LocalizationManager::SetLanguage(secondLanguage);
    // Tested after the switch, so at switchAfter the report already follows the second language.
    // With switchAfter 1 there is a single report, in the second language; with 0 the switch does
    // not come.
    if (m_Updates == 1 || m_Updates == switchAfter)
        Report();
}

// The label's characters as code points, so that the log stays plain ASCII and the shaped forms
// can be compared one by one.
void Linguist::Report()
{
    if (!OndrelEngine::Object::op_Implicit(label))
    {
        OndrelEngine::Debug::LogError(u"Linguist: no label to report"_ms);
        return;
    }
    std::string codes;
    mr::String text = label->get_Text();
    // Goes by UTF-16 unit: a character above U+FFFF gives two entries, so U+1F600 prints as U+D83D
    // U+DE00. A null text gives an empty list. The longest entry, with its space, is 7 characters
    // and fits the buffer.
    for (char16_t unit : (text ? text.View() : std::u16string_view()))
    {
        char code[12];
        std::snprintf(code, sizeof(code), "%sU+%04X", codes.empty() ? "" : " ", static_cast<unsigned>(unit));
        codes += code;
    }
    OndrelEngine::Debug::Log(mr::String::FromUtf8(
        ("Linguist: at update " + std::to_string(m_Updates) + " the label in " + LocalizationManager::get_CurrentLanguage().ToUtf8() + ": " + codes).c_str()));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Linguist, c)
{
    using Brelloq::Demo::Linguist;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Linguist");
    MR_FIELD(c, tableName, mr::Public);
    MR_FIELD(c, firstLanguage, mr::Public);
    MR_FIELD(c, secondLanguage, mr::Public);
    MR_FIELD(c, switchAfter, mr::Public);
    MR_FIELD(c, label, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, Update, mr::Private);
}
