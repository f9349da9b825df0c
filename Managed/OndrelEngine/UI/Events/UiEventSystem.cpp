#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"

#include <cmath>
#include <string>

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
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    return aNaN == bNaN ? 0 : (aNaN ? -1 : 1);
}

int32_t CompareInt(int32_t a, int32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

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
    inputModules = mr::New<ModuleList>();
    navigationEventsEnabled = true;
    dragThresholdPixels = 5;
    hasApplicationFocus = true;
    Base::ctor();
}

mr::Ref<UiEventSystem> UiEventSystem::get_Current()
{
    mr::Ref<HubList> hubs = S().activeEventSystems;
    return hubs->get_Count() > 0 ? hubs->get_Item(0) : nullptr;
}

void UiEventSystem::set_Current(mr::Ref<UiEventSystem> hub)
{
    mr::Ref<HubList> hubs = S().activeEventSystems;
    for (int32_t i = 0; i < hubs->get_Count(); ++i)
    {
        if (mr::ReferenceEquals(hubs->get_Item(i), hub))
        {
            hubs->RemoveAt(i);
            hubs->Insert(0, hub);
            return;
        }
    }
}

void UiEventSystem::RefreshInputModules()
{
    get_gameObject()->template GetComponents<UiInputModule>(inputModules);
    for (int32_t i = inputModules->get_Count() - 1; i >= 0; --i)
    {
        mr::Ref<UiInputModule> module = inputModules->get_Item(i);
        if (IsNull(module) || !module->IsActive())
            inputModules->RemoveAt(i);
    }
}

void UiEventSystem::SelectObject(mr::Ref<GameObject> target)
{
    if (!selectionEventRecord.ObjectStart())
        selectionEventRecord = mr::New<UiEventRecord>(mr::Ref<UiEventSystem>(this));
    SelectObject(target, selectionEventRecord);
}

void UiEventSystem::SelectObject(mr::Ref<GameObject> target, mr::Ref<UiEventRecord> record)
{
    if (isChangingSelection)
    {
        mr::String name = mr::String::FromUtf8(IsNull(target) ? "null" : target->get_name().ToUtf8().c_str());
        Debug::LogError(mr::String::Format(mr::String::FromUtf8(UiEventSystemText::kReentrantSelection), name), mr::Ref<Object>(this));
        return;
    }
    isChangingSelection = true;
    if (SameObject(target, selectedObject))
    {
        isChangingSelection = false;
        return;
    }
    EventDispatch::Execute<DeselectReceiver>(selectedObject, record, EventDispatch::get_deselectCall());
    selectedObject = target;
    EventDispatch::Execute<SelectReceiver>(selectedObject, record, EventDispatch::get_selectCall());
    isChangingSelection = false;
}

void UiEventSystem::CollectRaycastHits(mr::Ref<PointerEventRecord> record, mr::Ref<RaycastResultList> results)
{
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
    results->Sort(S().raycastComparer);
}

bool UiEventSystem::IsPointerOverUi(int32_t pointerId)
{
    if (IsNull(activeInputModule))
        return false;
    return activeInputModule->IsPointerOverUi(pointerId);
}

int32_t UiEventSystem::CompareRaycastResults(RaycastResultRecord lhs, RaycastResultRecord rhs)
{
    if (!SameObject(lhs.raycaster, rhs.raycaster))
    {
        mr::Ref<Camera> lhsCamera = IsNull(lhs.raycaster) ? nullptr : lhs.raycaster->get_raycastCamera();
        mr::Ref<Camera> rhsCamera = IsNull(rhs.raycaster) ? nullptr : rhs.raycaster->get_raycastCamera();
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
    S().activeEventSystems->Add(mr::Ref<UiEventSystem>(this));
}

void UiEventSystem::OnDisable()
{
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
    if (!IsNull(activeInputModule))
        activeInputModule->Deactivate();
    if (!IsNull(module))
        module->Activate();
    activeInputModule = module;
}

void UiEventSystem::Update()
{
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
    MR_METHOD_SIG(c, SelectObject, mr::Public, void(mr::Ref<OndrelEngine::GameObject>, mr::Ref<OndrelEngine::UI::UiEventRecord>));
    MR_METHOD_SIG(c, SelectObject, mr::Public, void(mr::Ref<OndrelEngine::GameObject>));
    MR_METHOD(c, CollectRaycastHits, mr::Public);
    MR_METHOD_SIG(c, IsPointerOverUi, mr::Public, bool());
    MR_METHOD_SIG(c, IsPointerOverUi, mr::Public, bool(int32_t));
    MR_STATIC_METHOD(c, CompareRaycastResults, mr::Public);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnApplicationFocus, mr::Private);
}
