// Automatic layout works on rect transforms: any component may report a minimum, a preferred and a
// stretch size on each axis for its object (LayoutElementSource); layout groups and fitters read
// the reports of their children or their own object through LayoutQuery, which merges all sources
// of one object into one number per size (the highest priority that has a value decides, and
// among equal priorities the largest value). LayoutElementComponent overrides sizes with values
// set by the user or a script. The layout controller interfaces are those the layout rebuild task
// drives. Main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/UI/Core/ListPool.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"

namespace OndrelEngine::UI
{
// A negative size means that the source has no value for it.
class LayoutElementSource : public virtual mr::Interface
{
public:
    // The layout pass calls these before the sizes of that axis are read.
    virtual void ComputeHorizontalSizes() = 0;
    virtual void ComputeVerticalSizes() = 0;
    virtual float MinimumWidth() = 0;
    virtual float PreferredWidth() = 0;
    virtual float StretchWidth() = 0;
    virtual float MinimumHeight() = 0;
    virtual float PreferredHeight() = 0;
    virtual float StretchHeight() = 0;
    // The rank of this source among the sources on the same object.
    virtual int32_t SourcePriority() = 0;
};

// True: the object takes no part in its parent group's layout.
class LayoutExclusion : public virtual mr::Interface
{
public:
    virtual bool ExcludeFromLayout() = 0;
};

// Sets the rect transforms it drives (its children's or its own) on one axis.
class LayoutController : public virtual mr::Interface
{
public:
    virtual void ApplyHorizontalLayout() = 0;
    virtual void ApplyVerticalLayout() = 0;
};

// A controller that arranges its children: an active one on a parent joins the layout root search.
class LayoutGroupMarker : public virtual LayoutController
{
};

// A controller that sizes its own rect transform: it runs before the others on its object.
class SelfLayoutController : public virtual LayoutController
{
};

using ComponentList = System::Collections::Generic::List<mr::Ref<Component>>;

// Managed `object is T` (object not null), remembered per class in a small direct-mapped table:
// the layout passes ask it of every component they visit, and a class's bases and interfaces are
// settled before any object of it exists. A slot holds the class address with the answer in its
// low bit.
template <class T>
bool IsOfLayoutKind(mr::Object* object)
{
    static std::atomic<uintptr_t> slots[64];
    mr::ManagedClass* klass = object->GetClass();
    const uintptr_t key = reinterpret_cast<uintptr_t>(klass);
    std::atomic<uintptr_t>& slot = slots[(key >> 4) & 63];
    const uintptr_t seen = slot.load(std::memory_order_relaxed);
    if ((seen & ~uintptr_t(1)) == key)
        return (seen & 1) != 0;
    const bool is = mr::HandleClassOf<T>()->IsAssignableFrom(klass);
    slot.store(key | (is ? 1 : 0), std::memory_order_relaxed);
    return is;
}

// Fills `results` with the components of the object that implement I, in the engine's component
// order.
template <class I>
void CollectImplementing(mr::Ref<GameObject> owner, mr::Ref<ComponentList> results)
{
    results->Clear();
    if (IsNull(owner))
        return;
    owner->GetComponents<Component>(results);
    int32_t kept = 0;
    const int32_t count = results->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<Component> component = results->get_Item(i);
        if (component.ObjectStart() != nullptr && IsOfLayoutKind<I>(component.ObjectStart()))
            results->set_Item(kept++, component);
    }
    if (kept < count)
        results->RemoveRange(kept, count - kept);
}

// A component list borrowed from the pool for one scope: it goes back also when a script's call
// throws through the scope.
class BorrowedComponentList
{
public:
    BorrowedComponentList() : list(ListPool<mr::Ref<Component>>::Get()) {}
    ~BorrowedComponentList() { ListPool<mr::Ref<Component>>::Release(list); }
    BorrowedComponentList(const BorrowedComponentList&) = delete;
    BorrowedComponentList& operator=(const BorrowedComponentList&) = delete;
    operator mr::Ref<ComponentList>() const { return list; }
    ComponentList* operator->() const { return list.get(); }

private:
    mr::Ref<ComponentList> list;
};

// A component that is an engine behaviour counts only while active and enabled; others always.
bool CountsForLayout(mr::Ref<Component> component);

class LayoutElementComponent : public UiComponent, public LayoutElementSource, public LayoutExclusion
{
    MR_CLASS(LayoutElementComponent, UiComponent)
public:
    bool excludeFromLayout;
    float minimumWidth;
    float minimumHeight;
    float preferredWidth;
    float preferredHeight;
    float stretchWidth;
    float stretchHeight;
    int32_t priority;

    void ctor();

    bool get_excludeFromLayout() { return excludeFromLayout; }
    void set_excludeFromLayout(bool value);
    float get_minimumWidth() { return minimumWidth; }
    void set_minimumWidth(float value);
    float get_minimumHeight() { return minimumHeight; }
    void set_minimumHeight(float value);
    float get_preferredWidth() { return preferredWidth; }
    void set_preferredWidth(float value);
    float get_preferredHeight() { return preferredHeight; }
    void set_preferredHeight(float value);
    float get_stretchWidth() { return stretchWidth; }
    void set_stretchWidth(float value);
    float get_stretchHeight() { return stretchHeight; }
    void set_stretchHeight(float value);
    int32_t get_priority() { return priority; }
    void set_priority(int32_t value);

    bool ExcludeFromLayout() override { return excludeFromLayout; }
    void ComputeHorizontalSizes() override {}
    void ComputeVerticalSizes() override {}
    float MinimumWidth() override { return minimumWidth; }
    float PreferredWidth() override { return preferredWidth; }
    float StretchWidth() override { return stretchWidth; }
    float MinimumHeight() override { return minimumHeight; }
    float PreferredHeight() override { return preferredHeight; }
    float StretchHeight() override { return stretchHeight; }
    int32_t SourcePriority() override { return priority; }

    void OnEnable() override;
    void OnDisable() override;
    void OnBeforeTransformParentChanged() override { MarkDirty(); }
    void OnTransformParentChanged() override { MarkDirty(); }
    void OnDidApplyAnimationProperties() override { MarkDirty(); }
    virtual void MarkDirty();
};

class LayoutQuery : public mr::Object
{
    MR_CLASS(LayoutQuery, mr::Object)
public:
    using Selector = System::Func<mr::Ref<LayoutElementSource>, float>;
    using RectRef = mr::Ref<RectTransform>;

    struct Statics
    {
        mr::Ref<Selector> minimumWidth;
        mr::Ref<Selector> preferredWidth;
        mr::Ref<Selector> stretchWidth;
        mr::Ref<Selector> minimumHeight;
        mr::Ref<Selector> preferredHeight;
        mr::Ref<Selector> stretchHeight;
        mr::Ref<System::Type> componentType; // the engine's component class, for the searches
    };
    MR_STATICS(Statics)

public:
    static void cctor();

    static float GetMinimumSize(RectRef rect, int32_t axis) { return axis == 0 ? GetMinimumWidth(rect) : GetMinimumHeight(rect); }
    static float GetPreferredSize(RectRef rect, int32_t axis) { return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect); }
    static float GetStretchSize(RectRef rect, int32_t axis) { return axis == 0 ? GetStretchWidth(rect) : GetStretchHeight(rect); }
    static float GetMinimumWidth(RectRef rect) { return GetLayoutValue(rect, S().minimumWidth, 0.0f); }
    static float GetMinimumHeight(RectRef rect) { return GetLayoutValue(rect, S().minimumHeight, 0.0f); }
    // The minimum and the preferred selection are made independently; the larger wins.
    static float GetPreferredWidth(RectRef rect);
    static float GetPreferredHeight(RectRef rect);
    static float GetStretchWidth(RectRef rect) { return GetLayoutValue(rect, S().stretchWidth, 0.0f); }
    static float GetStretchHeight(RectRef rect) { return GetLayoutValue(rect, S().stretchHeight, 0.0f); }
    // The minimum, preferred and stretch sizes of one axis from one gathering of the object's
    // sources: the answers of GetMinimumSize, GetPreferredSize and GetStretchSize, for the groups
    // that read all three of every child.
    static void GetSizes(RectRef rect, int32_t axis, float& minimum, float& preferred, float& stretch);
    static float GetLayoutValue(RectRef rect, mr::Ref<Selector> selector, float defaultValue);
    // A null rect gives 0 (not the default) and no source.
    static float GetLayoutValue(RectRef rect, mr::Ref<Selector> selector, float defaultValue, mr::Ref<LayoutElementSource>& source);
};

// CollectImplementing asked of one of the object's components: the engine finds the object from
// the component, so the layout passes need no game object wrapper for it. A null or destroyed
// component gives an empty list.
template <class I>
void CollectImplementingOn(mr::Ref<Component> on, mr::Ref<ComponentList> results)
{
    if (IsNull(on))
    {
        results->Clear();
        return;
    }
    // The engine fills the list with all of the object's components, replacing what it held.
    on->GetComponentsForListInternal(LayoutQuery::S().componentType, results);
    mr::Ref<Component>* items = results->_items.Data();
    const int32_t count = results->get_Count();
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Object* component = items[i].ObjectStart();
        if (component != nullptr && IsOfLayoutKind<I>(component))
            items[kept++] = items[i];
    }
    if (kept < count)
        results->RemoveRange(kept, count - kept);
}
} // namespace OndrelEngine::UI
