// The layout queries, the layout element component, and their descriptions.
#include "Managed/OndrelEngine/UI/Layout/LayoutQuery.h"

#include <algorithm>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutRebuildTask.h"

namespace OndrelEngine::UI
{
// Merges the sizes that the LayoutElementSource components of one object report into single
// numbers, and supplies a component whose sizes are plain settable fields. A query gathers the
// object's sources into a borrowed list, skips behaviours that are not active and enabled, and
// lets priority and then value decide. GetLayoutValue answers one size through a selector
// delegate, while GetSizes makes three selections over one gathering. LayoutElementComponent joins
// in as one more source and asks LayoutRebuildTask for a rebuild when a field changes. Queries
// never call the Compute methods, so those must have run for the axis beforehand.
bool CountsForLayout(mr::Ref<Component> component)
{
    mr::Object* object = component.ObjectStart();
    // The null test must come first, because IsOfLayoutKind reads the object's class.
    if (object != nullptr && IsOfLayoutKind<Behaviour>(object))
        return mr::Ref<Behaviour>::FromObject(object)->get_isActiveAndEnabled();
    // Components without an enabled state end here, and so does a null reference; the collectors
    // have already removed nulls from their lists.
    return true;
}

void LayoutElementComponent::ctor()
{
    Base::ctor();
    excludeFromLayout = false;
    // Negative means "no value", so a fresh component overrides nothing: the selection skips each
    // size until it is set to 0 or more.
    minimumWidth = -1.0f;
    minimumHeight = -1.0f;
    preferredWidth = -1.0f;
    preferredHeight = -1.0f;
    stretchWidth = -1.0f;
    stretchHeight = -1.0f;
    // Rank 1 beats a source of rank 0 even with a smaller number: a preferred width of 50 here
    // wins over 80 there. A size left at -1 still falls through to the lower rank.
    priority = 1;
}

// The macro argument names both the setter and the member, so it must match the field exactly.
// MarkDirty runs only when SetValueIfChanged reports a change, which spares a layout pass when a
// script assigns the same value every frame.
#define ONDREL_UI_LAYOUT_SETTER(Type, field)                      \
    void LayoutElementComponent::set_##field(Type value)          \
    {                                                              \
        if (ChangeSetter::SetValueIfChanged(field, value))         \
            MarkDirty();                                           \
    }
// No setter checks a range: assigning a negative size withdraws the override again. Priority needs
// the rebuild too, since it can change which source wins without any size changing.
ONDREL_UI_LAYOUT_SETTER(bool, excludeFromLayout)
ONDREL_UI_LAYOUT_SETTER(float, minimumWidth)
ONDREL_UI_LAYOUT_SETTER(float, minimumHeight)
ONDREL_UI_LAYOUT_SETTER(float, preferredWidth)
ONDREL_UI_LAYOUT_SETTER(float, preferredHeight)
ONDREL_UI_LAYOUT_SETTER(float, stretchWidth)
ONDREL_UI_LAYOUT_SETTER(float, stretchHeight)
ONDREL_UI_LAYOUT_SETTER(int32_t, priority)
#undef ONDREL_UI_LAYOUT_SETTER

void LayoutElementComponent::OnEnable()
{
    Base::OnEnable();
    // From now on CountsForLayout admits this source, so sizes merged without it are out of date.
    MarkDirty();
}

void LayoutElementComponent::OnDisable()
{
    // This only queues work. When the passes run later, the disabled component is filtered out and
    // the remaining sources decide.
    MarkDirty();
    Base::OnDisable();
}

// Also called by the two parent-change hooks: the call before the move marks the groups above the
// old parent, the call after it those above the new one. Both are needed, since both groups must
// arrange their children again.
void LayoutElementComponent::MarkDirty()
{
    // An inactive component contributes no sizes, so its changes need no rebuild; OnEnable marks
    // once it takes part again.
    if (!IsActive())
        return;
    // A transform that is not a rect transform gives null, which the task ignores.
    LayoutRebuildTask::MarkForRebuild(mr::As<RectTransform>(get_transform()));
}

// The selectors are built once and shared by the single-size queries, so a query allocates no
// delegate. Each one reads a size through the interface, which lets the same selection code serve
// any source type.
void LayoutQuery::cctor()
{
    Statics& s = StaticsStorage();
    s.minimumWidth = mr::New<Selector>(mr::FromLambda([](mr::Ref<LayoutElementSource> e) { return e->MinimumWidth(); }));
    s.preferredWidth = mr::New<Selector>(mr::FromLambda([](mr::Ref<LayoutElementSource> e) { return e->PreferredWidth(); }));
    s.stretchWidth = mr::New<Selector>(mr::FromLambda([](mr::Ref<LayoutElementSource> e) { return e->StretchWidth(); }));
    s.minimumHeight = mr::New<Selector>(mr::FromLambda([](mr::Ref<LayoutElementSource> e) { return e->MinimumHeight(); }));
    s.preferredHeight = mr::New<Selector>(mr::FromLambda([](mr::Ref<LayoutElementSource> e) { return e->PreferredHeight(); }));
    s.stretchHeight = mr::New<Selector>(mr::FromLambda([](mr::Ref<LayoutElementSource> e) { return e->StretchHeight(); }));
    // CollectImplementingOn passes this type to the engine's component search, so it must be set
    // before any gathering.
    s.componentType = mr::TypeOf<Component>();
}

float LayoutQuery::GetPreferredWidth(RectRef rect)
{
    const Statics& s = S();
    // With a minimum of 100 and a preferred size of -1, the second selection falls back to 0 and
    // the result is 100. A preferred size of 60 gives 100 as well, so the answer never drops below
    // the minimum.
    return std::max(GetLayoutValue(rect, s.minimumWidth, 0.0f), GetLayoutValue(rect, s.preferredWidth, 0.0f));
}

float LayoutQuery::GetPreferredHeight(RectRef rect)
{
    const Statics& s = S();
    return std::max(GetLayoutValue(rect, s.minimumHeight, 0.0f), GetLayoutValue(rect, s.preferredHeight, 0.0f));
}

float LayoutQuery::GetLayoutValue(RectRef rect, mr::Ref<Selector> selector, float defaultValue)
{
    // Receives the winning source for callers that want only the number.
    mr::Ref<LayoutElementSource> source;
    return GetLayoutValue(rect, selector, defaultValue, source);
}

namespace
{
// The selection over the gathered sources: the highest priority with a value decides, and among
// equal priorities the largest value. `counted` says the inactive behaviours are gone already.
float SelectLayoutValue(mr::Ref<ComponentList> components, mr::Ref<LayoutQuery::Selector> selector, float defaultValue,
    mr::Ref<LayoutElementSource>& source, bool counted)
{
    // Cleared first, so the caller gets null rather than a stale source when none has a value.
    source = nullptr;
    float best = defaultValue;
    // Starting at the lowest rank lets the first usable value replace the default even when it is
    // smaller: default 10 and value 4 give 4. A source that itself has this lowest rank ties with
    // the start and must exceed the default.
    int32_t bestPriority = std::numeric_limits<int32_t>::min();
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        mr::Ref<Component> component = components->get_Item(i);
        if (!counted && !CountsForLayout(component))
            continue;
        // The list must hold only LayoutElementSource components, which the gathering step
        // guarantees.
        mr::Ref<LayoutElementSource> candidate = mr::Ref<LayoutElementSource>::FromObject(component.ObjectStart());
        const int32_t priority = candidate->SourcePriority();
        // Ranks below the current best are dropped before the selector runs, so their getters are
        // not called.
        if (priority < bestPriority)
            continue;
        const float value = selector->Invoke(candidate);
        // "Below 0" is false for NaN: a size that is not a number counts as no value as well.
        if (!(value >= 0.0f))
            continue;
        // The best rank rises only for a usable value. Take rank 1 with 50, rank 2 with -1 and
        // rank 1 with 80: the first sets 50, the second is skipped and leaves the rank at 1, the
        // third ties and raises the result to 80. A later rank 2 with 20 would then replace it
        // with 20.
        if (priority > bestPriority)
        {
            best = value;
            bestPriority = priority;
            source = candidate;
        }
        else if (value > best)
        {
            // On an exact tie of rank and value the earlier component stays the source, because
            // the comparison is strict.
            best = value;
            source = candidate;
        }
    }
    return best;
}
} // namespace

float LayoutQuery::GetLayoutValue(RectRef rect, mr::Ref<Selector> selector, float defaultValue, mr::Ref<LayoutElementSource>& source)
{
    source = nullptr;
    if (IsNull(rect))
        return 0.0f;
    // Each call borrows its own list, so a source whose getter makes another layout query does not
    // overwrite the one being walked here.
    BorrowedComponentList components;
    CollectImplementingOn<LayoutElementSource>(rect, components);
    // Passing false makes the selection filter inactive behaviours itself, as the gathering looks
    // only at the type.
    return SelectLayoutValue(components, selector, defaultValue, source, false);
}

namespace
{
// One selection of SelectLayoutValue, fed one source at a time.
struct LayoutSelection
{
    float best = 0.0f;
    int32_t bestPriority = std::numeric_limits<int32_t>::min();

    // The source's size is read only when its priority can still decide, as in the selection.
    template <class Read>
    void Offer(int32_t priority, Read read)
    {
        // Equal ranks go on, since a larger value among them may still win.
        if (priority < bestPriority)
            return;
        const float value = read();
        if (!(value >= 0.0f))
            return;
        // Must stay in step with SelectLayoutValue, or GetSizes and the single-size queries would
        // disagree.
        if (priority > bestPriority)
        {
            best = value;
            bestPriority = priority;
        }
        else if (value > best)
            best = value;
    }
};
} // namespace

void LayoutQuery::GetSizes(RectRef rect, int32_t axis, float& minimum, float& preferred, float& stretch)
{
    // Set before the early return so that a null rect yields zeros. The outputs are written again
    // only at the end, so they also stay 0 if a source throws midway.
    minimum = preferred = stretch = 0.0f;
    if (IsNull(rect))
        return;
    BorrowedComponentList components;
    CollectImplementingOn<LayoutElementSource>(rect, components);
    // The three selections over one gathering, each with its own best priority: the values of the
    // minimum, preferred and stretch queries. Which behaviours count is decided once per source.
    LayoutSelection least, liked, share;
    // Any axis other than 0 means vertical, as in GetMinimumSize and its siblings.
    const bool horizontal = axis == 0;
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        mr::Ref<Component> component = components->get_Item(i);
        if (!CountsForLayout(component))
            continue;
        LayoutElementSource* candidate = mr::Ref<LayoutElementSource>::FromObject(component.ObjectStart()).get();
        // Read once and offered to three selections that keep separate ranks. If rank 5 has a
        // minimum of 100 but no preferred size and rank 1 prefers 200, the result is minimum 100
        // and preferred 200; one shared rank would lose the 200.
        const int32_t priority = candidate->SourcePriority();
        if (horizontal)
        {
            least.Offer(priority, [&] { return candidate->MinimumWidth(); });
            liked.Offer(priority, [&] { return candidate->PreferredWidth(); });
            share.Offer(priority, [&] { return candidate->StretchWidth(); });
        }
        else
        {
            least.Offer(priority, [&] { return candidate->MinimumHeight(); });
            liked.Offer(priority, [&] { return candidate->PreferredHeight(); });
            share.Offer(priority, [&] { return candidate->StretchHeight(); });
        }
    }
    minimum = least.best;
    // Applies the rule of GetPreferredWidth and GetPreferredHeight. Neither operand can be NaN,
    // because Offer rejects it.
    preferred = std::max(minimum, liked.best);
    stretch = share.best;
}
} // namespace OndrelEngine::UI

using OndrelEngine::UI::kUIAssembly;
using OndrelEngine::UI::kUINamespace;

// The layout source's operations in slot order, for the interface and its implementers.
#define ONDREL_UI_DESCRIBE_LAYOUT_SOURCE(c)                          \
    MR_METHOD(c, ComputeHorizontalSizes, mr::Public).Virtual();     \
    MR_METHOD(c, ComputeVerticalSizes, mr::Public).Virtual();       \
    MR_METHOD(c, MinimumWidth, mr::Public).Virtual();               \
    MR_METHOD(c, PreferredWidth, mr::Public).Virtual();             \
    MR_METHOD(c, StretchWidth, mr::Public).Virtual();               \
    MR_METHOD(c, MinimumHeight, mr::Public).Virtual();              \
    MR_METHOD(c, PreferredHeight, mr::Public).Virtual();            \
    MR_METHOD(c, StretchHeight, mr::Public).Virtual();              \
    MR_METHOD(c, SourcePriority, mr::Public).Virtual()

MR_DESCRIBE_INTERFACE(OndrelEngine::UI::LayoutElementSource, c)
{
    c.Name(kUIAssembly, kUINamespace, "LayoutElementSource");
    // The interface and LayoutElementComponent expand the same macro, which keeps their operations
    // in the same order.
    ONDREL_UI_DESCRIBE_LAYOUT_SOURCE(c);
}

MR_DESCRIBE_INTERFACE(OndrelEngine::UI::LayoutExclusion, c)
{
    c.Name(kUIAssembly, kUINamespace, "LayoutExclusion");
    MR_METHOD(c, ExcludeFromLayout, mr::Public).Virtual();
}

MR_DESCRIBE_INTERFACE(OndrelEngine::UI::LayoutController, c)
{
    c.Name(kUIAssembly, kUINamespace, "LayoutController");
    MR_METHOD(c, ApplyHorizontalLayout, mr::Public).Virtual();
    MR_METHOD(c, ApplyVerticalLayout, mr::Public).Virtual();
}

MR_DESCRIBE_INTERFACE(OndrelEngine::UI::LayoutGroupMarker, c)
{
    c.Name(kUIAssembly, kUINamespace, "LayoutGroupMarker");
    // The control pass finds groups by asking for LayoutController, and IsOfLayoutKind answers
    // from the managed class. The C++ base alone would not tell it, so the relation is stated here
    // too.
    c.template ImplementsMetadataOnly<OndrelEngine::UI::LayoutController>();
}

MR_DESCRIBE_INTERFACE(OndrelEngine::UI::SelfLayoutController, c)
{
    c.Name(kUIAssembly, kUINamespace, "SelfLayoutController");
    // The control pass first collects by LayoutController and then uses this narrower kind to
    // decide who runs first.
    c.template ImplementsMetadataOnly<OndrelEngine::UI::LayoutController>();
}

MR_DESCRIBE(OndrelEngine::UI::LayoutElementComponent, c)
{
    c.Name(kUIAssembly, kUINamespace, "LayoutElementComponent");
    // Being a LayoutElementSource is what makes the gathering pick this component up. Exclusion is
    // a separate interface because it concerns the parent group, not the object's own sizes.
    c.template Implements<OndrelEngine::UI::LayoutElementSource>().template Implements<OndrelEngine::UI::LayoutExclusion>();
    // The fields are private to managed code and serialized; scripts go through the properties of
    // the same names below, whose setters request the rebuild.
    MR_FIELD(c, excludeFromLayout, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, minimumWidth, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, minimumHeight, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, preferredWidth, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, preferredHeight, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, stretchWidth, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, stretchHeight, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, priority, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, excludeFromLayout);
    MR_PROPERTY(c, minimumWidth);
    MR_PROPERTY(c, minimumHeight);
    MR_PROPERTY(c, preferredWidth);
    MR_PROPERTY(c, preferredHeight);
    MR_PROPERTY(c, stretchWidth);
    MR_PROPERTY(c, stretchHeight);
    MR_PROPERTY(c, priority);
    MR_METHOD(c, ExcludeFromLayout, mr::Public).Virtual();
    ONDREL_UI_DESCRIBE_LAYOUT_SOURCE(c);
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, OnBeforeTransformParentChanged, mr::Protected).Virtual();
    MR_METHOD(c, OnTransformParentChanged, mr::Protected).Virtual();
    MR_METHOD(c, OnDidApplyAnimationProperties, mr::Protected).Virtual();
    MR_METHOD(c, MarkDirty, mr::Protected).Virtual();
}

MR_DESCRIBE(OndrelEngine::UI::LayoutQuery, c)
{
    c.Name(kUIAssembly, kUINamespace, "LayoutQuery");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, minimumWidth, mr::Private);
    MR_STATIC_FIELD(c, preferredWidth, mr::Private);
    MR_STATIC_FIELD(c, stretchWidth, mr::Private);
    MR_STATIC_FIELD(c, minimumHeight, mr::Private);
    MR_STATIC_FIELD(c, preferredHeight, mr::Private);
    MR_STATIC_FIELD(c, stretchHeight, mr::Private);
    MR_STATIC_FIELD(c, componentType, mr::Private);
    // GetSizes and GetLayoutValue are not described here; of the public queries only these
    // single-size ones are.
    MR_STATIC_METHOD(c, GetMinimumSize, mr::Public);
    MR_STATIC_METHOD(c, GetPreferredSize, mr::Public);
    MR_STATIC_METHOD(c, GetStretchSize, mr::Public);
    MR_STATIC_METHOD(c, GetMinimumWidth, mr::Public);
    MR_STATIC_METHOD(c, GetMinimumHeight, mr::Public);
    MR_STATIC_METHOD(c, GetPreferredWidth, mr::Public);
    MR_STATIC_METHOD(c, GetPreferredHeight, mr::Public);
    MR_STATIC_METHOD(c, GetStretchWidth, mr::Public);
    MR_STATIC_METHOD(c, GetStretchHeight, mr::Public);
}
#undef ONDREL_UI_DESCRIBE_LAYOUT_SOURCE
