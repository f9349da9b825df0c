/*
 * Turns the languages of the localisation table into one rich-text string and puts it in the
 * panel's label. OnEnable keeps the label's content as the heading, Refresh gathers codes and
 * names from the table, and BuildText joins them with the tint's colour tag. BuildText works only
 * on its arguments, so it can be called without a panel.
 */
#include "Game/UI/LanguageListPanel.h"

#include "Game/Localization/LocalizationManager.h"
#include "Game/Localization/LocalizedTextTable.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
namespace
{
mr::String ColourTag(OndrelEngine::Color tint)
{
    // Clamping keeps each channel to two hex digits, and adding 0.5 rounds to the nearest step:
    // 0.5 gives 128, written 80, and white gives FFFFFFFF.
    auto channel = [](float value) { return static_cast<int32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return mr::String::Format(u"<color=#{0:X2}{1:X2}{2:X2}{3:X2}>"_ms, channel(tint.r), channel(tint.g), channel(tint.b), channel(tint.a));
}
} // namespace

void LanguageListPanel::ctor()
{
    Base::ctor();
    tint = OndrelEngine::Color::get_white();
}

void LanguageListPanel::OnEnable()
{
    if (IsLive(text))
        textTemplate = text->get_Text();
}

mr::String LanguageListPanel::BuildText(mr::String heading, mr::Array<mr::String> names, mr::Array<mr::String> codes,
    mr::Array<mr::String> displayNames, OndrelEngine::Color tint)
{
    if (!names || !codes || !displayNames || names.get_Length() != codes.get_Length() || displayNames.get_Length() != codes.get_Length())
    {
        OndrelEngine::Debug::LogError(u"LanguageListPanel: the language names and codes do not match"_ms);
        return mr::String();
    }
    // A null heading counts as empty, so the text then starts with the heading's line break.
    mr::String result = mr::String::Concat(heading ? heading : mr::String::Empty(), TextOf(kHeadingEnd));
    mr::String open = ColourTag(tint);
    for (int32_t i = 0; i < names.get_Length(); ++i)
    {
        mr::String name = names[i];
        if (mr::String::IsNullOrEmpty(name))
            continue;
        mr::String display = displayNames[i];
        // A null display name falls back to the code. With display name "de", name "Deutsch" and a
        // white tint the line reads "de: <color=#FFFFFFFF>Deutsch</color>".
        mr::String line = mr::String::Concat(display ? display : mr::String(codes[i]), TextOf(kNameSeparator), open, name);
        result = mr::String::Concat(result, line, u"</color>"_ms, TextOf(kLineEnd));
    }
    return result;
}

void LanguageListPanel::Refresh()
{
    mr::Ref<LocalizedTextTable> table = LocalizationManager::get_Table();
    if (!table || !IsLive(text))
        return;
    mr::Array<mr::String> codes = table->GetLanguageCodes();
    mr::Array<mr::String> names = mr::Array<mr::String>::New(codes.get_Length());
    for (int32_t i = 0; i < codes.get_Length(); ++i)
        names[i] = table->GetLanguageName(codes[i]);
    // The codes are passed twice, the second time as display names, so each line begins with the
    // language's code.
    mr::String built = BuildText(textTemplate, names, codes, codes, tint);
    // A null result means mismatched arrays, already logged, and the label keeps its text.
    if (built)
        text->set_Text(built);
}

void LanguageListPanel::SetShown(bool shown)
{
    Base::SetShown(shown);
    if (shown && IsLive(revealStep))
        revealStep->Activate();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::LanguageListPanel, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LanguageListPanel");
    MR_FIELD(c, text, mr::Public);
    MR_FIELD(c, textTemplate, mr::Private);
    MR_FIELD(c, tint, mr::Public);
    MR_FIELD(c, revealStep, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, Refresh, mr::Public);
    MR_METHOD(c, SetShown, mr::Public).Virtual();
    MR_STATIC_METHOD(c, BuildText, mr::Public);
}
