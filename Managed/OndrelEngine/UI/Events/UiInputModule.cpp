/*
 * Gives derived input modules their link to the hub on the same object, an input source, reusable
 * event records, and the logic for hover changes and navigation directions. OnEnable sets the hub
 * that the record getters and OnDisable rely on, so it has to come before them. The records are
 * cached: a caller gets the same object each time with its state reset.
 */
#include "Managed/OndrelEngine/UI/Events/UiInputModule.h"

#include <cmath>

#include "Managed/OndrelEngine/UI/Core/ListPool.h"
#include "Managed/OndrelEngine/UI/Events/EventDispatch.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Managed/OndrelEngine/UI/Events/UiInputSource.h"

namespace OndrelEngine::UI
{
void UiInputModule::ctor()
{
    raycastHitCache = mr::New<RaycastResultList>();
    Base::ctor();
}

mr::Ref<AxisEventRecord> UiInputModule::GetAxisRecord(float x, float y, float deadZone)
{
    // Made on first use and then refilled, so a record kept from an earlier call changes with this
    // one.
    if (!axisRecordCache.ObjectStart())
        axisRecordCache = mr::New<AxisEventRecord>(hub);
    // The record may still be marked used by its last event; the mark must not carry over to the
    // next.
    axisRecordCache->ClearUsed();
    axisRecordCache->axisVector = Vector2(x, y);
    axisRecordCache->direction = DirectionOf(x, y, deadZone);
    return axisRecordCache;
}

mr::Ref<UiEventRecord> UiInputModule::GetBaseRecord()
{
    if (!baseRecordCache.ObjectStart())
        baseRecordCache = mr::New<UiEventRecord>(hub);
    baseRecordCache->ClearUsed();
    return baseRecordCache;
}

void UiInputModule::OnEnable()
{
    Base::OnEnable();
    hub = get_gameObject()->template GetComponent<UiEventSystem>();
    // A module without a hub on its object is never driven.
    if (!IsNull(hub))
        hub->RefreshInputModules();
}

void UiInputModule::OnDisable()
{
    // Asks the hub to rebuild its list, which leaves out modules whose IsActive is false.
    if (!IsNull(hub))
        hub->RefreshInputModules();
    Base::OnDisable();
}

mr::Ref<UiInputSource> UiInputModule::get_InputSource()
{
    // The source is, in order, the override, the cached default, a plain UiInputSource on the
    // object, or a newly added one. The cache is tested with IsNull, so a destroyed source leads
    // to a new search.
    if (!IsNull(inputOverride))
        return inputOverride;
    if (!IsNull(defaultInput))
        return defaultInput;
    mr::Ref<GameObject> owner = get_gameObject();
    using SourceList = System::Collections::Generic::List<mr::Ref<UiInputSource>>;
    mr::Ref<SourceList> sources = ListPool<mr::Ref<UiInputSource>>::Get();
    owner->template GetComponents<UiInputSource>(sources);
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        mr::Ref<UiInputSource> source = sources->get_Item(i);
        // Exactly the class: a subclass is an override, given to a module on purpose.
        if (!IsNull(source) && source->GetClass() == mr::ClassOf<UiInputSource>())
        {
            defaultInput = source;
            break;
        }
    }
    // The list is borrowed from the pool; the loop leaves by break rather than return so that it
    // is given back.
    ListPool<mr::Ref<UiInputSource>>::Release(sources);
    if (IsNull(defaultInput))
        defaultInput = mr::As<UiInputSource>(owner->AddComponent(mr::TypeOf<UiInputSource>()));
    return defaultInput;
}

// Takes the list order as given, so the hits should be sorted already. Entries without a live
// object are skipped, and an empty record is returned when none is left.
RaycastResultRecord UiInputModule::FindFirstHit(mr::Ref<RaycastResultList> hits)
{
    for (int32_t i = 0; i < hits->get_Count(); ++i)
    {
        RaycastResultRecord hit = hits->get_Item(i);
        if (!IsNull(hit.hitObject))
            return hit;
    }
    return RaycastResultRecord{};
}

NavigationDirection UiInputModule::DirectionOf(float x, float y, float deadZone)
{
    // Squares are compared, which saves a square root. With a dead zone of 0.6, (0.3, 0.4) gives
    // 0.25 < 0.36 and so None.
    if (x * x + y * y < deadZone * deadZone)
        return NavigationDirection::None;
    // A tie goes to the vertical axis: (0.5, 0.5) is Up, while (0.8, -0.5) is Right.
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? NavigationDirection::Right : NavigationDirection::Left;
    return y > 0.0f ? NavigationDirection::Up : NavigationDirection::Down;
}

mr::Ref<GameObject> UiInputModule::FindCommonAncestor(mr::Ref<GameObject> a, mr::Ref<GameObject> b)
{
    if (IsNull(a) || IsNull(b))
        return nullptr;
    // For each ancestor of a, starting with a itself, b's whole chain is searched, so the first
    // match is the nearest common one. If a is the parent of b the result is a; separate trees
    // give null.
    for (mr::Ref<Transform> ta = a->get_transform(); !IsNull(ta); ta = ta->get_parent())
        for (mr::Ref<Transform> tb = b->get_transform(); !IsNull(tb); tb = tb->get_parent())
            if (SameObject(ta, tb))
                return ta->get_gameObject();
    return nullptr;
}

// Sends exit and enter only for the part of the hierarchy that changed. With A and B both under a
// top-level Panel, going from A to B exits A and enters B, while Panel gets neither event;
// hoveredObjects goes from [A, Panel] to [Panel, B].
void UiInputModule::UpdateHoverTarget(mr::Ref<PointerEventRecord> record, mr::Ref<GameObject> newTarget)
{
    mr::Ref<GameObjectList> hovered = record->hoveredObjects;
    // With no old or no new target there is no shared ancestor to keep, so everything hovered is
    // exited. A null old target with a live new one goes on to the enter loop below.
    if (IsNull(newTarget) || IsNull(record->enteredObject))
    {
        // By index over the live count: an exit receiver may change what is hovered.
        for (int32_t i = 0; i < hovered->get_Count(); ++i)
            EventDispatch::Execute<PointerExitReceiver>(hovered->get_Item(i), record, EventDispatch::get_pointerExitCall());
        hovered->Clear();
        if (IsNull(newTarget))
        {
            record->enteredObject = nullptr;
            return;
        }
    }
    if (SameObject(record->enteredObject, newTarget))
        return;
    mr::Ref<GameObject> root = FindCommonAncestor(record->enteredObject, newTarget);
    if (!IsNull(record->enteredObject))
    {
        // The common ancestor stays hovered, so the walk stops below it; without one it runs to
        // the top.
        for (mr::Ref<Transform> t = record->enteredObject->get_transform(); !IsNull(t); t = t->get_parent())
        {
            if (!IsNull(root) && SameObject(root->get_transform(), t))
                break;
            mr::Ref<GameObject> left = t->get_gameObject();
            EventDispatch::Execute<PointerExitReceiver>(left, record, EventDispatch::get_pointerExitCall());
            for (int32_t i = 0; i < hovered->get_Count(); ++i)
            {
                if (mr::ReferenceEquals(hovered->get_Item(i), left))
                {
                    hovered->RemoveAt(i);
                    break;
                }
            }
        }
    }
    // Set before the enter events, so receivers that read the record see the new target.
    record->enteredObject = newTarget;
    // Tested again because exit receivers have run since the first test.
    if (!IsNull(newTarget))
    {
        // When the new target is itself the common ancestor, as in going from a child to its
        // parent, the loop ends at once and nothing is entered.
        for (mr::Ref<Transform> t = newTarget->get_transform(); !IsNull(t) && !SameObject(t->get_gameObject(), root); t = t->get_parent())
        {
            mr::Ref<GameObject> entered = t->get_gameObject();
            EventDispatch::Execute<PointerEnterReceiver>(entered, record, EventDispatch::get_pointerEnterCall());
            hovered->Add(entered);
        }
    }
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::UiInputModule, c)
{
    using OndrelEngine::UI::UiInputModule;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "UiInputModule");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_FIELD(c, raycastHitCache, mr::Protected);
    MR_FIELD(c, axisRecordCache, mr::Private);
    MR_FIELD(c, hub, mr::Private);
    MR_FIELD(c, baseRecordCache, mr::Private);
    MR_FIELD(c, inputOverride, mr::Private);
    MR_FIELD(c, defaultInput, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Process, mr::Public).Virtual();
    MR_METHOD(c, GetAxisRecord, mr::Protected).Virtual();
    MR_METHOD(c, GetBaseRecord, mr::Protected).Virtual();
    MR_METHOD(c, IsPointerOverUi, mr::Public).Virtual();
    MR_METHOD(c, ShouldActivate, mr::Public).Virtual();
    MR_METHOD(c, Deactivate, mr::Public).Virtual();
    MR_METHOD(c, Activate, mr::Public).Virtual();
    MR_METHOD(c, UpdateModule, mr::Public).Virtual();
    MR_METHOD(c, IsSupported, mr::Public).Virtual();
    MR_PROPERTY_GET(c, InputSource);
    MR_PROPERTY(c, InputOverride);
    MR_PROPERTY_GET(c, Hub);
    MR_STATIC_METHOD(c, FindFirstHit, mr::Protected);
    MR_STATIC_METHOD_SIG(c, DirectionOf, mr::Protected, OndrelEngine::UI::NavigationDirection(float, float, float));
    MR_STATIC_METHOD_SIG(c, DirectionOf, mr::Protected, OndrelEngine::UI::NavigationDirection(float, float));
    MR_STATIC_METHOD(c, FindCommonAncestor, mr::Protected);
    MR_METHOD(c, UpdateHoverTarget, mr::Protected);
}
