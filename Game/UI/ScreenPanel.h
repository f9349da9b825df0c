// ScreenPanel<T>: the generic base of the game's screen controllers (T is the controller class
// itself). A controller sits on the game object of a screen (UiScreenManager) and keeps it, three
// lists of behaviours it switches together (reset, primary, secondary) and an event raised when the
// screen is shown or hidden; it is the screen's listener, so the screen stack drives it. The class
// operations open, close and test the screen of type T without a reference to it. Scene-bound,
// like every plain Singleton<T>. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Singletons/Singleton.h"
#include "Game/UI/UiScreenManager.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
namespace ScreenPanelDetail
{
void LogNoPanel(mr::Ref<OndrelEngine::Object> controller);
void WarnEmptySlot(mr::Ref<OndrelEngine::Object> controller, const char16_t* list, int32_t index);
} // namespace ScreenPanelDetail

template <class T>
class ScreenPanel : public Singleton<T>, public IScreenListener
{
    MR_CLASS(ScreenPanel, Singleton<T>)
public:
    using Items = mr::Array<mr::Ref<GameBehaviourBase>>;
    using ShownHandler = System::Action<bool>;

    // Started (Activate) when the screen's active state is switched off.
    Items ResetItems;
    Items PrimaryItems;
    Items SecondaryItems;
    mr::Event<ShownHandler> ShownChanged;
    mr::Ref<UiScreenManager> Panel;

    void ctor()
    {
        ResetItems = Items::New(0);
        PrimaryItems = Items::New(0);
        SecondaryItems = Items::New(0);
        Base::ctor();
    }

    void add_ShownChanged(mr::Ref<ShownHandler> handler) { ShownChanged.Add(handler); }
    void remove_ShownChanged(mr::Ref<ShownHandler> handler) { ShownChanged.Remove(handler); }

    // Finds the screen (logged when missing), switches both item groups off, then stores the
    // instance and runs the singleton's wake hook.
    void Awake()
    {
        Panel = this->template GetComponent<UiScreenManager>();
        if (!OndrelEngine::Object::op_Implicit(Panel))
            ScreenPanelDetail::LogNoPanel(mr::Ref<OndrelEngine::Object>(this));
        WarnEmptySlots(ResetItems, u"ResetItems");
        WarnEmptySlots(PrimaryItems, u"PrimaryItems");
        WarnEmptySlots(SecondaryItems, u"SecondaryItems");
        SetPrimaryItems(false);
        SetSecondaryItems(false);
        Base::Awake();
    }

    virtual void OnStarted() {}
    virtual void SetShown(bool shown)
    {
        SetPrimaryItems(shown);
        ShownChanged.Invoke(shown);
    }
    void SetActive(bool active)
    {
        if (!active)
            ForEachItem(ResetItems, [](mr::Ref<GameBehaviourBase> item) { item->Activate(); });
        SetSecondaryItems(active);
    }
    void SetPrimaryItems(bool on)
    {
        ForEachItem(PrimaryItems, [on](mr::Ref<GameBehaviourBase> item) { item->set_State(on); });
    }
    void SetSecondaryItems(bool on)
    {
        ForEachItem(SecondaryItems, [on](mr::Ref<GameBehaviourBase> item) { item->set_State(on); });
    }

    // The controller of type T, found or created.
    static mr::Ref<T> Instance() { return Singleton<T>::LockedSingletonInstance(); }
    // A missing instance or screen raises NullReferenceException.
    static void Open() { UiScreenManager::Show(PanelOf(Instance())); }
    static void Close() { UiScreenManager::Close(PanelOf(Instance())); }
    static bool IsCurrent() { return UiScreenManager::IsTop(PanelOf(Instance())); }

    // ---- the screen's listener
    void OnScreenInit() override { OnStarted(); }
    void OnScreenOpenChanged(bool visible) override { SetShown(visible); }
    void OnScreenCoverChanged(bool visible) override { SetActive(visible); }
    void OnScreenBack() override { UiScreenManager::Close(PanelOf(mr::Ref<T>(static_cast<T*>(this)))); }

private:
    static mr::Ref<UiScreenManager> PanelOf(mr::Ref<T> controller)
    {
        mr::Ref<UiScreenManager> panel = controller->Panel;
        if (!OndrelEngine::Object::op_Implicit(panel))
            mr::ThrowNullReference();
        return panel;
    }
    // Destroyed or empty slots are skipped.
    template <class F>
    static void ForEachItem(const Items& items, F action)
    {
        const int32_t count = items ? items.get_Length() : 0;
        for (int32_t i = 0; i < count; ++i)
            if (mr::Ref<GameBehaviourBase> item = items.Data()[i]; OndrelEngine::Object::op_Implicit(item))
                action(item);
    }
    void WarnEmptySlots(const Items& items, const char16_t* list)
    {
        const int32_t count = items ? items.get_Length() : 0;
        for (int32_t i = 0; i < count; ++i)
            if (!OndrelEngine::Object::op_Implicit(items.Data()[i]))
                ScreenPanelDetail::WarnEmptySlot(mr::Ref<OndrelEngine::Object>(this), list, i);
    }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::ScreenPanel<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ScreenPanel`1").GenericInstance({mr::ClassOf<T>()});
    c.template Implements<Brelloq::IScreenListener>();
    MR_FIELD(c, ResetItems, mr::Public);
    MR_FIELD(c, PrimaryItems, mr::Public);
    MR_FIELD(c, SecondaryItems, mr::Public);
    MR_FIELD(c, ShownChanged, mr::Private);
    MR_FIELD(c, Panel, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_ShownChanged, mr::Public);
    MR_METHOD(c, remove_ShownChanged, mr::Public);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, OnStarted, mr::Public).Virtual();
    MR_METHOD(c, SetShown, mr::Public).Virtual();
    MR_METHOD(c, SetActive, mr::Public);
    MR_METHOD(c, SetPrimaryItems, mr::Public);
    MR_METHOD(c, SetSecondaryItems, mr::Public);
    MR_STATIC_METHOD(c, Instance, mr::Public);
    MR_STATIC_METHOD(c, Open, mr::Public);
    MR_STATIC_METHOD(c, Close, mr::Public);
    MR_STATIC_METHOD(c, IsCurrent, mr::Public);
    MR_METHOD(c, OnScreenInit, mr::Public).Virtual();
    MR_METHOD(c, OnScreenOpenChanged, mr::Public).Virtual();
    MR_METHOD(c, OnScreenCoverChanged, mr::Public).Virtual();
    MR_METHOD(c, OnScreenBack, mr::Public).Virtual();
}
