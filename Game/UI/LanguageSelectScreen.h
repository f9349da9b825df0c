// LanguageSelectScreen: the screen on which the player picks the game's language: one button per
// language of the current text table, labelled with the language's own name, the current one
// marked; a choice is applied behind the waiting screen so the texts never change in view. It
// rebuilds itself whenever a language is applied. Main thread.
#pragma once

#include <string_view>

#include "Game/UI/ScreenPanel.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class LanguageSelectScreen : public ScreenPanel<LanguageSelectScreen>
{
    MR_CLASS(LanguageSelectScreen, ScreenPanel<LanguageSelectScreen>)
public:
    using ItemList = System::Collections::Generic::List<mr::Ref<OndrelEngine::Component>>;
    using CodeFilter = System::Func<mr::String, bool>;

    static constexpr std::u16string_view kTranslationPath = u"translate/";
    // The wait before the language is set, and again before the waiting screen closes, in seconds.
    static constexpr float kChoiceDelay = 0.5f;

    struct Statics
    {
        // The codes that get a button (every non-empty code).
        mr::Ref<CodeFilter> codeFilter;
    };
    MR_STATICS(Statics)
public:
    static void cctor();

    // The template of one language button.
    mr::Ref<OndrelEngine::Component> itemPrefab;
    // The parent of the language buttons.
    mr::Ref<OndrelEngine::Transform> itemContainer;
    // The buttons, one per code, in table order.
    mr::Ref<ItemList> items;
    mr::Ref<System::Action<int32_t>> rebuildHandler;

    void ctor();

    void OnEnable();
    void OnDisable();
    void Rebuild(int32_t revision);
    void SetUpItem(mr::String code, int32_t index);
    void ChooseLanguage(mr::String code);
    static void OpenTranslationPage();
    static void DestroyItemObject(mr::Ref<OndrelEngine::GameObject> item);
};
} // namespace Brelloq
