// ForwardScreenPanel<T>: the least form of the game's screen-controller base that the dialogs and
// panels of this folder need until the screen panel base lands: a scene singleton on the object of
// its screen (Panel, found at awake), the screen's companion (it hears the screen open and close
// and closes it on the back input), the overridable visibility hook SetShown with its ShownChanged
// event, and the class-wide Open, Close and IsCurrent of T's screen. Its members carry the screen
// panel base's names, so that the panels move onto that base unchanged. Main thread.
#pragma once

#include "Game/Singletons/Singleton.h"
#include "Game/UI/UiScreenManager.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
template <class T>
class ForwardScreenPanel : public Singleton<T>, public IScreenListener
{
    MR_CLASS(ForwardScreenPanel, Singleton<T>)
public:
    using ShownHandler = System::Action<bool>;

    mr::Event<ShownHandler> shownChanged;
    // The screen on the same object.
    mr::Ref<UiScreenManager> Panel;

    void ctor()
    {
        mr::EnsureClassInitialized(mr::ClassOf<Singleton<T>>());
        Base::ctor();
    }

    void add_ShownChanged(mr::Ref<ShownHandler> handler) { shownChanged.Add(handler); }
    void remove_ShownChanged(mr::Ref<ShownHandler> handler) { shownChanged.Remove(handler); }

    // The screen opened (true) or closed (false): raises ShownChanged. Panels override it, call the
    // base and refresh their content when shown.
    virtual void SetShown(bool shown) { shownChanged.Invoke(shown); }

    void OnSingletonAwake() override
    {
        Panel = this->template GetComponent<UiScreenManager>();
        if (!IsLive(Panel))
            OndrelEngine::Debug::LogError(mr::String::Concat(u"ScreenPanel: no screen on the panel's object "_ms, this->get_gameObject()->get_name()),
                mr::Ref<OndrelEngine::Object>(this));
    }

    // ---- the screen's companion
    void OnScreenInit() override {}
    void OnScreenOpenChanged(bool visible) override { SetShown(visible); }
    void OnScreenCoverChanged(bool) override {}
    void OnScreenBack() override { UiScreenManager::Close(Panel); }

    // ---- T's screen, wherever it is
    static void Open()
    {
        if (mr::Ref<T> instance = Singleton<T>::LockedSingletonInstance())
            UiScreenManager::Show(instance->Panel);
    }
    static void Close()
    {
        if (mr::Ref<T> instance = Singleton<T>::LockedSingletonInstance())
            UiScreenManager::Close(instance->Panel);
    }
    static bool IsCurrent()
    {
        if (!Singleton<T>::SingletonExists())
            return false;
        mr::Ref<T> instance = Singleton<T>::LockedSingletonInstance();
        return IsLive(instance->Panel) && UiScreenManager::IsTop(instance->Panel);
    }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::ForwardScreenPanel<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ForwardScreenPanel`1").GenericInstance({mr::ClassOf<T>()}).template Implements<Brelloq::IScreenListener>();
    MR_FIELD(c, shownChanged, mr::Private);
    MR_FIELD(c, Panel, mr::Public).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, SetShown, mr::Public).Virtual();
    MR_METHOD(c, OnSingletonAwake, mr::Protected).Virtual();
    MR_METHOD(c, OnScreenInit, mr::Public).Virtual();
    MR_METHOD(c, OnScreenOpenChanged, mr::Public).Virtual();
    MR_METHOD(c, OnScreenCoverChanged, mr::Public).Virtual();
    MR_METHOD(c, OnScreenBack, mr::Public).Virtual();
    MR_STATIC_METHOD(c, Open, mr::Public);
    MR_STATIC_METHOD(c, Close, mr::Public);
    MR_STATIC_METHOD(c, IsCurrent, mr::Public);
}
