/*
 * Keeps the language buttons in step with the table and applies the player's choice. OnEnable
 * clears the container and hooks Rebuild to the language revision, and OnDisable unhooks it.
 * Rebuild filters the codes, brings the item list to that length and lets SetUpItem dress each
 * button. A click goes to ChooseLanguage, which sets the language between two delayed tasks while
 * the waiting screen is up.
 */
#include "Game/UI/LanguageSelectScreen.h"

#include <vector>

#include "Game/Behaviours/ActivationIndicator.h"
#include "Game/Localization/LocalizationManager.h"
#include "Game/Screens/WaitingScreen.h"
#include "Game/Tasks/Task.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/ListUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"

namespace Brelloq
{
namespace
{
// Gives null for a component that is no longer live, so callers pass what they have and test only
// the result with IsLive.
template <class T>
mr::Ref<T> FindInChildren(mr::Ref<OndrelEngine::Component> component)
{
    if (!IsLive(component))
        return nullptr;
    return mr::As<T>(mr::Ref<mr::Object>(component->GetComponentInChildren(mr::TypeOf<T>(), true)));
}
} // namespace

void LanguageSelectScreen::cctor()
{
    StaticsStorage().codeFilter = mr::New<CodeFilter>(mr::FromLambda([](mr::String code) { return !mr::String::IsNullOrEmpty(code); }));
}

void LanguageSelectScreen::ctor()
{
    items = mr::New<ItemList>();
    Base::ctor();
}

void LanguageSelectScreen::DestroyItemObject(mr::Ref<OndrelEngine::GameObject> item)
{
    GameUtil::DestroySafe(mr::Ref<OndrelEngine::Object>(item));
}

void LanguageSelectScreen::OnEnable()
{
    if (IsLive(itemContainer))
    {
        // The children are collected first, so that nothing is destroyed while the enumeration of
        // the container is still running.
        std::vector<mr::Ref<OndrelEngine::Transform>> children;
        for (mr::Ref<OndrelEngine::Transform> child : mr::Foreach(ObjectUtil::GetChildren(itemContainer, false, false)))
            children.push_back(child);
        for (const mr::Ref<OndrelEngine::Transform>& child : children)
            DestroyItemObject(child->get_gameObject());
        // The destroyed buttons must not be reused by the next rebuild.
        if (!children.empty())
            items->Clear();
    }
    // The delegate is made once and kept in the field, because OnDisable has to remove the same
    // handler that was added here.
    if (!rebuildHandler)
        rebuildHandler = mr::New<System::Action<int32_t>>(mr::Bind<&LanguageSelectScreen::Rebuild>(mr::Ref<LanguageSelectScreen>(this)));
    LocalizationManager::get_LanguageRevision()->AddListener(rebuildHandler);
}

void LanguageSelectScreen::OnDisable()
{
    // The handler is null when the screen was never enabled, and then there is nothing to remove.
    if (rebuildHandler)
        LocalizationManager::get_LanguageRevision()->RemoveListener(rebuildHandler);
}

void LanguageSelectScreen::Rebuild(int32_t revision)
{
    (void)revision;
    mr::Array<mr::String> all = LocalizationManager::GetLanguageCodes();
    std::vector<mr::String> codes;
    mr::Ref<CodeFilter> filter = S().codeFilter;
    // With no filter set, each code is taken. Codes "en", "" and "de" with the default filter give
    // two buttons, with "de" at index 1, so a button's index can differ from the table's.
    for (int32_t i = 0; i < all.get_Length(); ++i)
        if (!filter || filter->Invoke(all[i]))
            codes.push_back(all[i]);
    ListUtil::ResizeInstances<OndrelEngine::Component>(items, static_cast<int32_t>(codes.size()), IsLive(itemPrefab) ? itemPrefab : nullptr, itemContainer);
    // The smaller count guards SetUpItem's item lookup, should the list hold fewer items than
    // there are codes.
    const int32_t count = std::min(static_cast<int32_t>(codes.size()), items->get_Count());
    for (int32_t i = 0; i < count; ++i)
        SetUpItem(codes[static_cast<size_t>(i)], i);
}

void LanguageSelectScreen::SetUpItem(mr::String code, int32_t index)
{
    mr::Ref<OndrelEngine::UI::PushButton> button = FindInChildren<OndrelEngine::UI::PushButton>(items->get_Item(index));
    if (!IsLive(button))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"LanguageSelectScreen: a language item has no button"_ms), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // The comparison is on the characters, not on the string objects.
    const bool current = code.View() == LocalizationManager::get_CurrentLanguage().View();
    if (mr::Ref<OndrelEngine::UI::TextGraphic> label = FindInChildren<OndrelEngine::UI::TextGraphic>(button); IsLive(label))
    {
        label->set_Text(LocalizationManager::GetLanguageName(code));
        // The current language is written in black and the others in white, to go with the two
        // button sprites chosen below.
        label->set_color(current ? OndrelEngine::Color(0.0f, 0.0f, 0.0f, 1.0f) : OndrelEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    if (mr::Ref<OndrelEngine::UI::SpriteGraphic> image = FindInChildren<OndrelEngine::UI::SpriteGraphic>(button); IsLive(image))
    {
        // Existence is asked first, so the instance is requested only when there is one. Without
        // an indicator the button keeps the sprite it has.
        mr::Ref<ActivationIndicator> indicator = ActivationIndicator::SingletonExists() ? ActivationIndicator::LockedSingletonInstance() : nullptr;
        mr::Array<mr::Ref<OndrelEngine::Sprite>> sprites = indicator ? indicator->buttonSprites : mr::Array<mr::Ref<OndrelEngine::Sprite>>();
        // Sprite 1 marks the current language and sprite 0 the rest. An array too short for the
        // wanted index leaves the image as it is.
        const int32_t which = current ? 1 : 0;
        if (sprites && sprites.get_Length() > which)
            image->set_sprite(sprites[which]);
    }
    mr::Ref<OndrelEngine::UI::ClickEvent> clicks = button->get_onClick();
    // A button can be set up again by a later rebuild. Without this, handlers would pile up and
    // one click would choose the codes of earlier rebuilds as well.
    clicks->RemoveAllListeners();
    // The click comes long after this method has returned, so the handler holds its own reference
    // to the screen and its own copy of the code.
    mr::Ref<LanguageSelectScreen> self(this);
    clicks->AddListener(mr::New<OndrelEngine::Events::ActionDelegate>(mr::FromLambda([self, code]() { self->ChooseLanguage(code); })));
}

namespace
{
// The waiting screen of the scene, when there is one (a missing one is not created).
void ShowWaiting(bool show)
{
    if (!WaitingScreen::SingletonExists() || !IsLive(WaitingScreen::Instance()->Panel))
        return;
    if (show)
        WaitingScreen::Open();
    else
        WaitingScreen::Close();
}
} // namespace

// The second task is created only once the language is set, so its delay counts from that moment:
// waiting screen at 0 s, language at about 0.5 s, screen closed at about 1 s. Neither action
// captures this object, so the sequence does not depend on the language screen staying enabled.
void LanguageSelectScreen::ChooseLanguage(mr::String code)
{
    ShowWaiting(true);
    Task::Create(mr::New<System::Action<>>(mr::FromLambda([code]() {
        LocalizationManager::set_CurrentLanguage(code);
        Task::Create(mr::New<System::Action<>>(mr::FromLambda([]() { ShowWaiting(false); })), false, kChoiceDelay);
    })),
        false, kChoiceDelay);
}

void LanguageSelectScreen::OpenTranslationPage()
{
    // The two parts are joined as they are. The path has no leading slash, so the base has to end
    // with one.
    WaitingScreen::OpenLink(mr::String::Concat(TextOf(LocalizationManager::kServerBase), TextOf(kTranslationPath)), nullptr);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::LanguageSelectScreen, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LanguageSelectScreen");
    MR_STATIC_FIELD(c, codeFilter, mr::Private);
    MR_FIELD(c, itemPrefab, mr::Public);
    MR_FIELD(c, itemContainer, mr::Public);
    // Neither of these two is serialized: ctor makes the list and OnEnable the handler.
    MR_FIELD(c, items, mr::Private).NonSerialized();
    MR_FIELD(c, rebuildHandler, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, OnDisable, mr::Private);
    MR_METHOD(c, Rebuild, mr::Public);
    MR_METHOD(c, SetUpItem, mr::Public);
    MR_METHOD(c, ChooseLanguage, mr::Public);
    MR_STATIC_METHOD(c, OpenTranslationPage, mr::Public);
    MR_STATIC_METHOD(c, DestroyItemObject, mr::Public);
}
