#include "Game/UI/UiScreenManager.h"

#include "Game/Behaviours/SoundToggleAndBackKey.h"
#include "Game/Config/GameConfig.h"
#include "Game/Services/EventTracker.h"
#include "Game/Services/PlatformServices.h"
#include "Game/UI/ScreenHost.h"
#include "Game/Screens/SettingsPanel.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"

namespace Brelloq
{
namespace
{
mr::String NameOf(mr::Ref<UiScreenManager> screen)
{
    return IsLive(screen) ? screen->get_gameObject()->get_name() : u"(none)"_ms;
}

bool RestrictedMode()
{
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    return config && config->restrictedMode;
}

bool ReleaseMode()
{
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    return config && config->releaseMode;
}
} // namespace

void UiScreenManager::ctor()
{
    openAtStart = true;
    closableByBack = true;
    linkedBehaviours = mr::Array<mr::Ref<GameBehaviourBase>>::New(0);
    Base::ctor();
}

void UiScreenManager::DropDeadEntries()
{
    mr::Ref<ScreenList> stack = S().openScreens;
    for (int32_t i = stack->get_Count() - 1; i >= 0; --i)
        if (!IsLive(stack->get_Item(i)))
            stack->RemoveAt(i);
}

mr::Ref<UiScreenManager> UiScreenManager::Top()
{
    DropDeadEntries();
    mr::Ref<ScreenList> stack = S().openScreens;
    const int32_t count = stack->get_Count();
    return count > 0 ? stack->get_Item(count - 1) : nullptr;
}

bool UiScreenManager::Contains(mr::Ref<UiScreenManager> screen)
{
    DropDeadEntries();
    return IsLive(screen) && S().openScreens->Contains(screen);
}

bool UiScreenManager::IsTop(mr::Ref<UiScreenManager> screen)
{
    mr::Ref<UiScreenManager> top = Top();
    return top && OndrelEngine::Object::op_Equality(top, screen);
}

int32_t UiScreenManager::get_Count()
{
    DropDeadEntries();
    return S().openScreens->get_Count();
}

void UiScreenManager::ClearStack()
{
    S().openScreens->Clear();
}

void UiScreenManager::Open(mr::Ref<UiScreenManager> screen, OpenMode mode)
{
    DropDeadEntries();
    if (!IsLive(screen))
    {
        OndrelEngine::Debug::LogError(u"UiScreenManager: cannot open a missing screen"_ms);
        return;
    }
    if (screen->needsReviewSupport && (RestrictedMode() || !PlatformServices::get_Instance()->IsReviewAvailable()))
        return;
    if (IsTop(screen))
    {
        OndrelEngine::Debug::LogError(mr::String::Concat(u"UiScreenManager: the screen is on top already: "_ms, NameOf(screen)),
            mr::Ref<OndrelEngine::Object>(screen));
        return;
    }
    mr::Ref<ScreenList> stack = S().openScreens;
    if (stack->Contains(screen))
    {
        // Back down to it: every screen above it is popped, each new top shown again as covered.
        while (!IsTop(screen))
        {
            const int32_t before = stack->get_Count();
            PopTopFor(u"", screen, true);
            if (stack->get_Count() == before)
                break; // the root screen is on top and cannot be popped
        }
        return;
    }
    if (mr::Ref<UiScreenManager> top = Top())
    {
        switch (mode)
        {
        case OpenMode::HideCurrent:
            top->SetVisible(false, true);
            break;
        case OpenMode::KeepCurrent:
            top->SetInteractable(false);
            break;
        case OpenMode::CloseCurrent:
            PopTopFor(u"", screen, false);
            break;
        default:
            break;
        }
    }
    stack->Add(screen);
    if (mr::Ref<ScreenRoot> root = ScreenRoot::LockedSingletonInstance())
    {
        mr::Ref<OndrelEngine::Transform> transform = screen->get_transform();
        transform->SetParent(root->get_transform(), true);
        transform->SetAsLastSibling();
    }
    screen->SetVisible(true, false);
}

void UiScreenManager::PopTop(mr::String label, bool show)
{
    PopTopCore(label, u"", nullptr, show);
}

void UiScreenManager::PopTopFor(std::u16string_view prefix, mr::Ref<UiScreenManager> screen, bool show)
{
    PopTopCore(nullptr, prefix, screen, show);
}

void UiScreenManager::PopTopCore(mr::String label, std::u16string_view prefix, mr::Ref<UiScreenManager> screen, bool show)
{
    mr::Ref<UiScreenManager> top = Top();
    if (!top)
        return;
    if (top->IsRoot())
    {
        if (!label)
            label = mr::String::Concat(TextOf(prefix), NameOf(screen));
        OndrelEngine::Debug::LogError(mr::String::Concat(u"UiScreenManager: the root screen cannot be closed: "_ms, label));
        return;
    }
    top->Remove();
    if (mr::Ref<UiScreenManager> next = Top())
        next->SetVisible(show, true);
}

void UiScreenManager::Remove()
{
    DropDeadEntries();
    mr::Ref<ScreenList> stack = S().openScreens;
    mr::Ref<UiScreenManager> self(this);
    if (!IsRoot() && stack->Contains(self))
    {
        stack->Remove(self);
        SetVisible(false, false);
        return;
    }
    OndrelEngine::Debug::LogError(mr::String::Concat(u"UiScreenManager: the screen cannot be removed from the stack: "_ms, NameOf(self)),
        mr::Ref<OndrelEngine::Object>(self));
}

void UiScreenManager::Close(mr::Ref<UiScreenManager> screen)
{
    DropDeadEntries();
    mr::Ref<ScreenList> stack = S().openScreens;
    if (!IsLive(screen))
    {
        OndrelEngine::Debug::LogError(u"UiScreenManager: cannot close a missing screen"_ms);
        return;
    }
    if (stack->get_Count() == 0)
    {
        OndrelEngine::Debug::LogError(
            mr::String::Concat(u"UiScreenManager: no screen is open to close: "_ms, ObjectUtil::GetObjectPath(screen->get_transform())));
        return;
    }
    mr::Ref<UiScreenManager> top = Top();
    if (top->IsRoot())
        return;
    if (stack->Contains(screen))
    {
        if (!OndrelEngine::Object::op_Equality(top, screen))
            screen->Remove();
        else
            PopTopFor(u"closing ", screen, true);
        return;
    }
    OndrelEngine::Debug::LogError(mr::String::Concat(u"UiScreenManager: the screen to close is not open: "_ms, NameOf(screen)),
        mr::Ref<OndrelEngine::Object>(screen));
}

void UiScreenManager::Back()
{
    if (mr::Ref<UiScreenManager> top = Top())
        top->OnBack();
}

void UiScreenManager::HandleBackKey()
{
    if (IsBackPressed())
        Back();
}

bool UiScreenManager::IsBackPressed()
{
    const bool pressed = OndrelEngine::Input::GetKeyDown(OndrelEngine::KeyCode::Escape) || OndrelEngine::Input::GetMouseButtonUp(3);
    if (!pressed || !RestrictedMode())
        return pressed;
    mr::Ref<mr::Object> found(OndrelEngine::Object::FindObjectOfType(mr::TypeOf<SoundToggleAndBackKey>()));
    if (mr::Ref<SoundToggleAndBackKey> soundAndBack = mr::As<SoundToggleAndBackKey>(found))
    {
        soundAndBack->SetToggle(false);
        return pressed;
    }
    if (SettingsPanel::SingletonExists())
    {
        mr::Ref<SettingsPanel> panel = SettingsPanel::LockedSingletonInstance();
        if (IsLive(panel->soundToggle))
            panel->soundToggle->set_isChecked(false);
        if (IsLive(panel->loopToggle))
            panel->loopToggle->set_isChecked(false);
    }
    return pressed;
}

void UiScreenManager::Initialize()
{
    listener = mr::As<IScreenListener>(mr::Ref<mr::Object>(GetComponent(mr::TypeOf<IScreenListener>())));
    if (IsLive(listener))
        listener->OnScreenInit();
    canvasGroup = GetComponent<OndrelEngine::CanvasGroup>();
    behaviour = GetComponent<GameBehaviourBase>();
    if (IsLive(behaviour))
    {
        behaviour->set_State(!IsRoot());
        behaviour->Complete();
    }
}

void UiScreenManager::ApplyStartState()
{
    if (skipInReleaseMode && ReleaseMode())
        openAtStart = false;
    if (openAtStart)
        ActivateUpToCanvas(get_transform());
    else
        get_gameObject()->SetActive(false);
}

void UiScreenManager::ActivateUpToCanvas(mr::Ref<OndrelEngine::Transform> t)
{
    while (IsLive(t))
    {
        t->get_gameObject()->SetActive(true);
        if (IsLive(t->GetComponent<ScreenHost>()))
            return;
        t = t->get_parent();
    }
}

void UiScreenManager::SetVisible(bool visible, bool covered)
{
    mr::Ref<UiScreenManager> self(this);
    if (reportViews)
        EventTracker::TrackScreenView(self);
    if (IsLive(behaviour))
        behaviour->set_State(!visible);
    else
        get_gameObject()->SetActive(visible);
    SetInteractable(visible);
    SetBlocksRaycasts(visible);
    const int32_t linked = linkedBehaviours ? linkedBehaviours.get_Length() : 0;
    for (int32_t i = 0; i < linked; ++i)
    {
        mr::Ref<GameBehaviourBase> follower = linkedBehaviours[i];
        if (IsLive(follower))
            follower->set_State(visible);
        else
            OndrelEngine::Debug::LogError(mr::String::Concat(u"UiScreenManager: a linked behaviour is missing on "_ms, NameOf(self)),
                mr::Ref<OndrelEngine::Object>(self));
    }
    if (IsLive(listener))
    {
        if (covered)
            listener->OnScreenCoverChanged(visible);
        else
            listener->OnScreenOpenChanged(visible);
    }
}

void UiScreenManager::ReportMissingGroup(std::u16string_view text)
{
    mr::Array<mr::String> parts = mr::Array<mr::String>::New(4);
    parts[0] = TextOf(text);
    parts[1] = get_gameObject()->get_name();
    parts[2] = u" at "_ms;
    parts[3] = ObjectUtil::GetObjectPath(get_transform());
    OndrelEngine::Debug::LogError(mr::String::Concat(parts));
}

void UiScreenManager::SetInteractable(bool value)
{
    if (IsLive(canvasGroup))
        canvasGroup->set_interactable(value);
    else
        ReportMissingGroup(u"UiScreenManager: no canvas group to make interactable on ");
}

void UiScreenManager::SetBlocksRaycasts(bool value)
{
    if (IsLive(canvasGroup))
        canvasGroup->set_blocksRaycasts(value);
    else
        ReportMissingGroup(u"UiScreenManager: no canvas group to block raycasts on ");
}

void UiScreenManager::ToggleInteractable()
{
    ObjectUtil::ToggleCanvasGroup(canvasGroup);
}

bool UiScreenManager::IsRoot()
{
    if (!ScreenRoot::SingletonExists())
        return false;
    mr::Ref<ScreenRoot> root = ScreenRoot::LockedSingletonInstance();
    return root && OndrelEngine::Object::op_Equality(root->rootScreen, mr::Ref<UiScreenManager>(this));
}

void UiScreenManager::OnBack()
{
    if (!closableByBack)
    {
        OndrelEngine::Debug::Log(mr::String::Concat(u"UiScreenManager: the screen does not close by the back key: "_ms, get_gameObject()->get_name()),
            mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    if (IsLive(listener))
        listener->OnScreenBack();
    else
        Close(mr::Ref<UiScreenManager>(this));
}

void ScreenRoot::ShowRootScreen()
{
    if (IsLive(rootScreen))
        UiScreenManager::Show(rootScreen);
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::IScreenListener, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IScreenListener");
    MR_METHOD(c, OnScreenInit, mr::Public).Virtual();
    MR_METHOD(c, OnScreenOpenChanged, mr::Public).Virtual();
    MR_METHOD(c, OnScreenCoverChanged, mr::Public).Virtual();
    MR_METHOD(c, OnScreenBack, mr::Public).Virtual();
}

MR_DESCRIBE_ENUM(Brelloq::OpenMode, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "OpenMode")
        .Value("HideCurrent", Brelloq::OpenMode::HideCurrent)
        .Value("KeepCurrent", Brelloq::OpenMode::KeepCurrent)
        .Value("CloseCurrent", Brelloq::OpenMode::CloseCurrent);
}

MR_DESCRIBE(Brelloq::UiScreenManager, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "UiScreenManager");
    MR_FIELD(c, openAtStart, mr::Public);
    MR_FIELD(c, skipInReleaseMode, mr::Public);
    MR_FIELD(c, closableByBack, mr::Public);
    MR_FIELD(c, reportViews, mr::Public);
    MR_FIELD(c, linkedBehaviours, mr::Public);
    MR_FIELD(c, needsReviewSupport, mr::Public);
    MR_FIELD(c, listener, mr::Private).NonSerialized();
    MR_FIELD(c, canvasGroup, mr::Private).NonSerialized();
    MR_FIELD(c, behaviour, mr::Private).NonSerialized();
    MR_STATIC_FIELD(c, openScreens, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Show, mr::Public);
    MR_STATIC_METHOD(c, ShowOverlay, mr::Public);
    MR_STATIC_METHOD(c, ShowInstead, mr::Public);
    MR_STATIC_METHOD(c, Open, mr::Public);
    MR_STATIC_METHOD(c, Close, mr::Public);
    MR_STATIC_METHOD(c, Back, mr::Public);
    MR_STATIC_METHOD(c, HandleBackKey, mr::Public);
    MR_STATIC_METHOD(c, IsBackPressed, mr::Public);
    MR_STATIC_METHOD(c, Top, mr::Public);
    MR_STATIC_METHOD(c, Contains, mr::Public);
    MR_STATIC_METHOD(c, IsTop, mr::Public);
    MR_STATIC_METHOD(c, PopTop, mr::Public);
    MR_STATIC_METHOD(c, ClearStack, mr::Public);
    MR_PROPERTY_GET(c, Count);
    MR_METHOD(c, Initialize, mr::Public);
    MR_METHOD(c, ApplyStartState, mr::Public);
    MR_METHOD_SIG(c, SetVisible, mr::Public, void(bool));
    MR_METHOD_SIG(c, SetVisible, mr::Public, void(bool, bool));
    MR_METHOD(c, SetInteractable, mr::Public);
    MR_METHOD(c, SetBlocksRaycasts, mr::Public);
    MR_METHOD(c, ToggleInteractable, mr::Public);
    MR_METHOD(c, IsRoot, mr::Public);
    MR_METHOD(c, Remove, mr::Public);
    MR_METHOD(c, OnBack, mr::Public);
    MR_STATIC_METHOD(c, ActivateUpToCanvas, mr::Public);
}

MR_DESCRIBE(Brelloq::ScreenRoot, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ScreenRoot");
    MR_FIELD(c, rootScreen, mr::Public);
    MR_FIELD(c, openDelay, mr::Public);
    MR_FIELD(c, screens, mr::Public).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, ShowRootScreen, mr::Public);
    MR_METHOD(c, Update, mr::Private);
}
