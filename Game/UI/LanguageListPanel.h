// LanguageListPanel: a panel listing the game's languages under a heading: each language with a
// name, as its display name followed by the name in the panel's tint; a language whose name is
// empty is left out. Its reveal step runs when it is shown. Main thread.
#pragma once

#include <string_view>

#include "Game/UI/ScreenPanel.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"

namespace Brelloq
{
class LanguageListPanel : public ScreenPanel<LanguageListPanel>
{
    MR_CLASS(LanguageListPanel, ScreenPanel<LanguageListPanel>)
public:
    static constexpr std::u16string_view kHeadingEnd = u"\n";
    static constexpr std::u16string_view kNameSeparator = u": ";
    static constexpr std::u16string_view kLineEnd = u"\n";

    mr::Ref<OndrelEngine::UI::TextGraphic> text;
    mr::String textTemplate; // the text's content when the panel was enabled
    OndrelEngine::Color tint;
    mr::Ref<GameBehaviourBase> revealStep;

    void ctor();
    void OnEnable();
    // The list of the localisation table's languages (codes and their names).
    void Refresh();
    void SetShown(bool shown) override;
    // heading, then "<display name>: <colour tag>name</colour>" per language with a name; names
    // and codes of different lengths are an error and give null.
    static mr::String BuildText(mr::String heading, mr::Array<mr::String> names, mr::Array<mr::String> codes,
        mr::Array<mr::String> displayNames, OndrelEngine::Color tint);
};
} // namespace Brelloq
