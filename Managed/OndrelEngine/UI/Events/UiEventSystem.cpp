/*
 * Picks one input module to handle input, keeps the selected object, and brings raycast hits into
 * one order. Modules call RefreshInputModules when they are enabled or disabled; Update then ticks
 * the list, switches if needed and calls Process, but only on the hub at the front of the shared
 * list. CollectRaycastHits gathers the hits and passes them to SortRaycastHits, which works in
 * static scratch shared by all hubs. The sort has two comparers, CompareHits on records and
 * CompareHitKeys on keys read beforehand, and they must agree.
 */
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/ManagedRuntime/Corlib/Collections/Sort.h"

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Renderer.h"
#include "Managed/OndrelEngine/UI/Core/ListPool.h"
#include "Managed/OndrelEngine/UI/Events/EventDispatch.h"
#include "Managed/OndrelEngine/UI/Events/UiInputModule.h"
#include "Managed/OndrelEngine/UI/Events/UiRaycaster.h"

namespace OndrelEngine::UI
{
namespace
{
// The total order of single floats: a NaN comes before every number and equals another NaN, so
// that the comparison stays antisymmetric.
int32_t CompareTotal(float a, float b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    if (a == b)
        return 0;
    // Only a NaN operand gets this far, since the three comparisons above are all false for it.
    // NaN against 1.0 gives -1, 1.0 against NaN gives 1, and two NaNs give 0.
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    return aNaN == bNaN ? 0 : (aNaN ? -1 : 1);
}

int32_t CompareInt(int32_t a, int32_t b)
{
    // Compares instead of subtracting, because a difference can overflow: INT32_MIN minus 1 does
    // not fit in 32 bits, while this returns -1.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Target of the delegate bound in cctor. It ends in CompareHits, so a list sorted through the
// delegate follows the same rules as a direct call.
int32_t CompareRaycastHits(RaycastResultRecord lhs, RaycastResultRecord rhs)
{
    return UiEventSystem::CompareRaycastResults(lhs, rhs);
}
} // namespace

void UiEventSystem::cctor()
{
    Statics& s = StaticsStorage();
    s.activeEventSystems = mr::New<HubList>();
    s.raycastComparer = mr::New<Comparer>(mr::Bind<&CompareRaycastHits>());
}

void UiEventSystem::ctor()
{
    // The fields are filled before the base constructor, so code it runs already finds a module
    // list.
    inputModules = mr::New<ModuleList>();
    navigationEventsEnabled = true;
    dragThresholdPixels = 5;
    hasApplicationFocus = true;
    Base::ctor();
}

mr::Ref<UiEventSystem> UiEventSystem::get_Current()
{
    mr::Ref<HubList> hubs = S().activeEventSystems;
    // The list is empty while no hub is enabled, and the result is then null.
    return hubs->get_Count() > 0 ? hubs->get_Item(0) : nullptr;
}

void UiEventSystem::set_Current(mr::Ref<UiEventSystem> hub)
{
    mr::Ref<HubList> hubs = S().activeEventSystems;
    for (int32_t i = 0; i < hubs->get_Count(); ++i)
    {
        if (mr::ReferenceEquals(hubs->get_Item(i), hub))
        {
            // Removing before inserting keeps one entry per hub. With [A, B, C] and hub C the list
            // becomes [C, A, B]; the others keep their relative order.
            hubs->RemoveAt(i);
            hubs->Insert(0, hub);
            return;
        }
    }
}

void UiEventSystem::RefreshInputModules()
{
    get_gameObject()->template GetComponents<UiInputModule>(inputModules);
    // Walking backwards keeps the indices still to be visited valid when RemoveAt shifts the tail
    // down. The list is edited in place, so the loops in Update see the change if a module is
    // disabled while they run.
    for (int32_t i = inputModules->get_Count() - 1; i >= 0; --i)
    {
        mr::Ref<UiInputModule> module = inputModules->get_Item(i);
        if (IsNull(module) || !module->IsActive())
            inputModules->RemoveAt(i);
    }
}

void UiEventSystem::SelectObject(mr::Ref<GameObject> target)
{
    // One record is made on first use and passed again with each later selection through this
    // overload.
    if (!selectionEventRecord.ObjectStart())
        selectionEventRecord = mr::New<UiEventRecord>(mr::Ref<UiEventSystem>(this));
    SelectObject(target, selectionEventRecord);
}

void UiEventSystem::SelectObject(mr::Ref<GameObject> target, mr::Ref<UiEventRecord> record)
{
    // A deselect or select receiver that selects again lands here: the nested request is logged
    // and dropped, and the outer change goes on.
    if (isChangingSelection)
    {
        mr::String name = mr::String::FromUtf8(IsNull(target) ? "null" : target->get_name().ToUtf8().c_str());
        Debug::LogError(mr::String::Format(mr::String::FromUtf8(UiEventSystemText::kReentrantSelection), name), mr::Ref<Object>(this));
        return;
    }
    isChangingSelection = true;
    // Selecting what is already selected sends no events. The flag has to be cleared on this path
    // too, or each later selection would be refused.
    if (SameObject(target, selectedObject))
    {
        isChangingSelection = false;
        return;
    }
    // Deselect receivers run while selectedObject is still the old object; the field changes
    // before the select receivers run, so those read the new one.
    EventDispatch::Execute<DeselectReceiver>(selectedObject, record, EventDispatch::get_deselectCall());
    selectedObject = target;
    EventDispatch::Execute<SelectReceiver>(selectedObject, record, EventDispatch::get_selectCall());
    isChangingSelection = false;
}

void UiEventSystem::CollectRaycastHits(mr::Ref<PointerEventRecord> record, mr::Ref<RaycastResultList> results)
{
    // Hits from an earlier call are dropped, so a caller can pass the same list again.
    results->Clear();
    mr::Ref<RaycasterRegistry::RaycasterList> raycasters = RaycasterRegistry::GetAll();
    // By index over the live count: a raycaster may be disabled or destroyed while another casts.
    for (int32_t i = 0; i < raycasters->get_Count(); ++i)
    {
        mr::Ref<UiRaycaster> raycaster = raycasters->get_Item(i);
        if (IsNull(raycaster) || !raycaster->IsActive())
            continue;
        raycaster->Raycast(record, results);
    }
    // Sorted once, after the raycasters have answered, because the order compares hits from
    // different raycasters.
    SortRaycastHits(results);
}

namespace
{
// One hit's sort keys, read once per hit instead of once per comparison: the raycaster's
// identity (null when destroyed), whether it has a camera and its depth, its priorities, and the
// sorting layer's value. The order is the one CompareHits gives, as long as a raycaster's answers
// do not change while the hits are sorted.
struct UiHitSortKey
{
    const mr::Object* raycaster;
    bool hasCamera;
    float cameraDepth;
    int32_t sortPriority;
    int32_t renderPriority;
    int32_t layerValue;
    const RaycastResultRecord* hit;
};

// The sort's index scratch and keys (plain data: the records themselves stay in managed memory).
struct UiHitSortScratch
{
    std::vector<UiHitSortKey> keys;
    std::vector<int32_t> order;
    std::vector<int32_t> buffer;
};

UiHitSortScratch& HitSortScratch()
{
    static UiHitSortScratch scratch;
    return scratch;
}

// Must give the same answer as CompareHits, since a nested sort goes through that one; change both
// together. A tie on one key falls through to the next, down to the index.
int32_t CompareHitKeys(const UiHitSortKey& l, const UiHitSortKey& r)
{
    // Camera and priorities belong to the raycaster, so two hits of one raycaster skip them.
    if (l.raycaster != r.raycaster)
    {
        if (l.hasCamera && r.hasCamera)
            if (const int32_t order = CompareTotal(r.cameraDepth, l.cameraDepth); order != 0)
                return order;
        if (l.sortPriority != r.sortPriority)
            return CompareInt(r.sortPriority, l.sortPriority);
        if (l.renderPriority != r.renderPriority)
            return CompareInt(r.renderPriority, l.renderPriority);
    }
    const RaycastResultRecord& lhs = *l.hit;
    const RaycastResultRecord& rhs = *r.hit;
    // Different layer ids may still map to equal values, and then the sorting order decides.
    if (lhs.sortingLayer != rhs.sortingLayer)
        if (const int32_t order = CompareInt(r.layerValue, l.layerValue); order != 0)
            return order;
    if (lhs.sortingOrder != rhs.sortingOrder)
        return CompareInt(rhs.sortingOrder, lhs.sortingOrder);
    if (lhs.depth != rhs.depth)
        return CompareInt(rhs.depth, lhs.depth);
    // Distance and index are passed as lhs, rhs and so ascend, unlike the swapped keys above:
    // distance 2 comes before distance 5, while depth 5 comes before depth 2.
    if (const int32_t order = CompareTotal(lhs.distance, rhs.distance); order != 0)
        return order;
    return CompareTotal(lhs.index, rhs.index);
}
} // namespace

// Sorts indices rather than the large records: copies the hits into sortItems, builds a key for
// each, merge-sorts the index array by key, then writes the records back in that order. The sort
// is stable, so hits that tie on every key keep their incoming order.
void UiEventSystem::SortRaycastHits(mr::Ref<RaycastResultList> results)
{
    Statics& s = S();
    const int32_t count = results->get_Count();
    if (count < 2)
        return;
    // Reading the keys calls into raycasters, and one of them may start another sort. That sort
    // must not touch sortItems or the scratch vectors in use here, so it sorts the list directly
    // with the record comparer.
    if (s.sorting)
    {
        results->Sort(s.raycastComparer);
        return;
    }
    s.sorting = true;
    // Clears the flag on each way out, an exception included; left set, it would send each later
    // sort down the nested path.
    mr::Finally done([&s] { s.sorting = false; });
    // The array grows but does not shrink, so it may be longer than count; only the first count
    // slots belong to this sort.
    if (!s.sortItems.ObjectStart() || s.sortItems.get_Length() < count)
        s.sortItems = mr::Array<RaycastResultRecord>::New(count);
    RaycastResultRecord* items = s.sortItems.Data();
    UiHitSortScratch& scratch = HitSortScratch();
    scratch.keys.resize(static_cast<size_t>(count));
    scratch.order.resize(static_cast<size_t>(count));
    scratch.buffer.resize(static_cast<size_t>(count));
    int32_t lastLayerId = 0;
    int32_t lastLayerValue = 0;
    // Tells whether lastLayerValue has been looked up: without it a first hit in layer 0 would
    // match the initial id and take the value 0 unread. Neighbouring hits in one layer share a
    // lookup, so layers 3, 3, 5, 3 cost three.
    bool layerKnown = false;
    for (int32_t i = 0; i < count; ++i)
    {
        items[i] = results->get_Item(i);
        UiHitSortKey& key = scratch.keys[static_cast<size_t>(i)];
        mr::Ref<UiRaycaster> raycaster = items[i].raycaster;
        const bool live = !IsNull(raycaster);
        mr::Ref<Camera> camera = live ? raycaster->get_raycastCamera() : nullptr;
        // A destroyed raycaster gets a null identity, no camera and zero priorities, the same
        // defaults CompareHits uses.
        key.raycaster = live ? raycaster.ObjectStart() : nullptr;
        key.hasCamera = !IsNull(camera);
        key.cameraDepth = key.hasCamera ? camera->get_depth() : 0.0f;
        key.sortPriority = live ? raycaster->get_sortOrderPriority() : 0;
        key.renderPriority = live ? raycaster->get_renderOrderPriority() : 0;
        if (!layerKnown || items[i].sortingLayer != lastLayerId)
        {
            lastLayerId = items[i].sortingLayer;
            lastLayerValue = SortingLayer::GetLayerValueFromID(lastLayerId);
            layerKnown = true;
        }
        key.layerValue = lastLayerValue;
        // Points into sortItems, so that array must not be replaced before the sort ends; the
        // sorting flag keeps a nested sort from doing so.
        key.hit = &items[i];
        scratch.order[static_cast<size_t>(i)] = i;
    }
    // The class library's stable merge sort on the indices, with kept scratch (its own sort
    // allocates a buffer per call).
    const UiHitSortKey* keys = scratch.keys.data();
    auto compare = [keys](int32_t a, int32_t b) { return CompareHitKeys(keys[a], keys[b]); };
    int32_t* order = scratch.order.data();
    // Sorts short runs first, then merges neighbours at doubling widths. If the run were 16, 40
    // hits would form 0-16, 16-32 and 32-40; width 16 merges the first two and leaves the tail,
    // and width 32 merges 0-32 with 32-40.
    for (int32_t lo = 0; lo < count; lo += mr::SortDetail::kInsertionRun)
        mr::SortDetail::InsertionSort(order, lo, std::min(count, lo + mr::SortDetail::kInsertionRun), compare);
    // The 64-bit width and offsets keep the doubling and lo + 2 * width from overflowing at large
    // counts.
    for (int64_t width = mr::SortDetail::kInsertionRun; width < count; width *= 2)
        for (int64_t lo = 0; lo < count - width; lo += 2 * width)
            mr::SortDetail::Merge(order, static_cast<int32_t>(lo), static_cast<int32_t>(lo + width),
                static_cast<int32_t>(std::min<int64_t>(count, lo + 2 * width)), scratch.buffer.data(), compare);
    // order[i] names the record that belongs at place i: with order {2, 0, 1} the third hit comes
    // first. Reading from the copy allows the list to be overwritten in place.
    for (int32_t i = 0; i < count; ++i)
        results->set_Item(i, items[order[i]]);
    for (int32_t i = 0; i < count; ++i)
        items[i] = RaycastResultRecord{}; // the scratch holds no object past the sort
}

bool UiEventSystem::IsPointerOverUi(int32_t pointerId)
{
    if (IsNull(activeInputModule))
        return false;
    return activeInputModule->IsPointerOverUi(pointerId);
}

// Arguments are swapped for descending keys: priorities 10 and 5 become CompareInt(5, 10), which
// is -1, so the hit with 10 goes first. A missing raycaster counts as priority 0.
int32_t UiEventSystem::CompareHits(const RaycastResultRecord& lhs, const RaycastResultRecord& rhs)
{
    if (!mr::ReferenceEquals(lhs.raycaster, rhs.raycaster) && !SameObject(lhs.raycaster, rhs.raycaster))
    {
        mr::Ref<Camera> lhsCamera = IsNull(lhs.raycaster) ? nullptr : lhs.raycaster->get_raycastCamera();
        mr::Ref<Camera> rhsCamera = IsNull(rhs.raycaster) ? nullptr : rhs.raycaster->get_raycastCamera();
        // Camera depth counts only when both hits have a camera; otherwise the priorities decide.
        if (!IsNull(lhsCamera) && !IsNull(rhsCamera))
        {
            // The deeper camera first.
            if (const int32_t order = CompareTotal(rhsCamera->get_depth(), lhsCamera->get_depth()); order != 0)
                return order;
        }
        const int32_t lhsSort = IsNull(lhs.raycaster) ? 0 : lhs.raycaster->get_sortOrderPriority();
        const int32_t rhsSort = IsNull(rhs.raycaster) ? 0 : rhs.raycaster->get_sortOrderPriority();
        if (lhsSort != rhsSort)
            return CompareInt(rhsSort, lhsSort);
        const int32_t lhsRender = IsNull(lhs.raycaster) ? 0 : lhs.raycaster->get_renderOrderPriority();
        const int32_t rhsRender = IsNull(rhs.raycaster) ? 0 : rhs.raycaster->get_renderOrderPriority();
        if (lhsRender != rhsRender)
            return CompareInt(rhsRender, lhsRender);
    }
    if (lhs.sortingLayer != rhs.sortingLayer)
    {
        const int32_t lhsLayer = SortingLayer::GetLayerValueFromID(lhs.sortingLayer);
        const int32_t rhsLayer = SortingLayer::GetLayerValueFromID(rhs.sortingLayer);
        if (const int32_t order = CompareInt(rhsLayer, lhsLayer); order != 0)
            return order;
    }
    if (lhs.sortingOrder != rhs.sortingOrder)
        return CompareInt(rhs.sortingOrder, lhs.sortingOrder);
    if (lhs.depth != rhs.depth)
        return CompareInt(rhs.depth, lhs.depth);
    if (const int32_t order = CompareTotal(lhs.distance, rhs.distance); order != 0)
        return order;
    return CompareTotal(lhs.index, rhs.index);
}

void UiEventSystem::OnEnable()
{
    Base::OnEnable();
    // Appending leaves the current hub in place: enabling A and then B gives [A, B], and B takes
    // over when A is disabled or set_Current moves B forward.
    S().activeEventSystems->Add(mr::Ref<UiEventSystem>(this));
}

void UiEventSystem::OnDisable()
{
    // The module is deactivated while this hub is still listed, and then dropped, so Update
    // chooses afresh once the hub is enabled again.
    if (!IsNull(activeInputModule))
    {
        activeInputModule->Deactivate();
        activeInputModule = nullptr;
    }
    mr::Ref<HubList> hubs = S().activeEventSystems;
    for (int32_t i = 0; i < hubs->get_Count(); ++i)
    {
        if (mr::ReferenceEquals(hubs->get_Item(i), mr::Ref<UiEventSystem>(this)))
        {
            hubs->RemoveAt(i);
            break;
        }
    }
    Base::OnDisable();
}

void UiEventSystem::SwitchInputModule(mr::Ref<UiInputModule> module)
{
    if (mr::ReferenceEquals(module, activeInputModule))
        return;
    // The old module is deactivated before the new one is activated, and activeInputModule still
    // holds the old one during both calls.
    if (!IsNull(activeInputModule))
        activeInputModule->Deactivate();
    if (!IsNull(module))
        module->Activate();
    activeInputModule = module;
}

void UiEventSystem::Update()
{
    // Hubs behind the first one stay idle: their modules are not even ticked.
    if (!SameObject(get_Current(), mr::Ref<UiEventSystem>(this)))
        return;
    // Every loop goes by index over the live count: a module may disable itself or the hub.
    for (int32_t i = 0; i < inputModules->get_Count(); ++i)
    {
        mr::Ref<UiInputModule> module = inputModules->get_Item(i);
        if (!IsNull(module))
            module->UpdateModule();
    }
    bool changed = false;
    for (int32_t i = 0; i < inputModules->get_Count(); ++i)
    {
        mr::Ref<UiInputModule> module = inputModules->get_Item(i);
        if (IsNull(module))
            continue;
        // The first match in list order wins. The break is also taken when that module is already
        // active, so one further down cannot displace it.
        if (module->IsSupported() && module->ShouldActivate())
        {
            if (!mr::ReferenceEquals(activeInputModule, module))
            {
                SwitchInputModule(module);
                changed = true;
            }
            break;
        }
    }
    // No module asked to be active, so the first supported one is taken without consulting
    // ShouldActivate. The hub thus has a module before any input arrives.
    if (IsNull(activeInputModule))
    {
        for (int32_t i = 0; i < inputModules->get_Count(); ++i)
        {
            mr::Ref<UiInputModule> module = inputModules->get_Item(i);
            if (!IsNull(module) && module->IsSupported())
            {
                SwitchInputModule(module);
                return;
            }
        }
    }
    // A switch puts Process off to the next update, so a module does not process in the update
    // that activated it.
    if (changed || IsNull(activeInputModule))
        return;
    activeInputModule->Process();
}

mr::String UiEventSystem::ToString()
{
    std::string text = "<b>Selected:</b>" + (IsNull(selectedObject) ? std::string() : selectedObject->get_name().ToUtf8()) + "\n\n\n";
    text += IsNull(activeInputModule) ? std::string(UiEventSystemText::kNoModule) : activeInputModule->ToString().ToUtf8();
    return mr::String::FromUtf8(text.c_str());
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::UiEventSystem, c)
{
    using OndrelEngine::UI::UiEventSystem;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "UiEventSystem");
    MR_FIELD(c, inputModules, mr::Private);
    MR_FIELD(c, activeInputModule, mr::Private);
    MR_FIELD(c, initialSelectedObject, mr::Public);
    MR_FIELD(c, navigationEventsEnabled, mr::Public);
    MR_FIELD(c, dragThresholdPixels, mr::Public);
    MR_FIELD(c, selectedObject, mr::Private);
    MR_FIELD(c, hasApplicationFocus, mr::Private);
    MR_FIELD(c, isChangingSelection, mr::Private);
    MR_FIELD(c, selectionEventRecord, mr::Private);
    MR_STATIC_FIELD(c, activeEventSystems, mr::Private);
    MR_STATIC_FIELD(c, raycastComparer, mr::Private);
    MR_STATIC_FIELD(c, sortItems, mr::Private);
    MR_STATIC_FIELD(c, sorting, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, Current);
    MR_PROPERTY(c, navigationEventsEnabled);
    MR_PROPERTY(c, dragThresholdPixels);
    MR_PROPERTY(c, initialSelectedObject);
    MR_PROPERTY_GET(c, activeInputModule);
    MR_PROPERTY_GET(c, selectedObject);
    MR_PROPERTY_GET(c, hasApplicationFocus);
    MR_PROPERTY_GET(c, isChangingSelection);
    MR_METHOD(c, RefreshInputModules, mr::Public);
    // SelectObject and IsPointerOverUi are overloaded, so each entry spells out its signature to
    // pick one.
    MR_METHOD_SIG(c, SelectObject, mr::Public, void(mr::Ref<OndrelEngine::GameObject>, mr::Ref<OndrelEngine::UI::UiEventRecord>));
    MR_METHOD_SIG(c, SelectObject, mr::Public, void(mr::Ref<OndrelEngine::GameObject>));
    MR_METHOD(c, CollectRaycastHits, mr::Public);
    MR_METHOD_SIG(c, IsPointerOverUi, mr::Public, bool());
    MR_METHOD_SIG(c, IsPointerOverUi, mr::Public, bool(int32_t));
    MR_STATIC_METHOD(c, CompareRaycastResults, mr::Public);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnApplicationFocus, mr::Private);
}
