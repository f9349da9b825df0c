/*
 * Keeps a sorted registry of GUI element ids and serves two passes over it, hit testing and
 * drawing. Elements entering or leaving their manager only queue a request; the queue reaches the
 * sorted list when Apply runs, which Render does before it draws. HitTest reads the list as it
 * stands, so an element enabled since the last Apply cannot be hit yet. Both passes turn ids back
 * into objects on each call and skip those that no longer resolve.
 */
#include "Runtime/Camera/GUILayer.h"

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Transform/Transform.h"

namespace GUILayerDetail
{
// Layer 2 ("Ignore Raycast") is never hit.
constexpr uint32_t kIgnoreRaycastLayerMask = 1u << 2;

struct Registry
{
    // Ascending and free of duplicates; the binary search in Apply relies on both.
    dynamic_array<int32_t> elements{kMemRenderer};
    // (add, id) requests in the order they came.
    std::vector<std::pair<bool, int32_t>> pending;
};
Registry* g_Registry = nullptr;

// Creates the registry on first use, so a request can arrive before InitializeClass has run.
Registry& GetRegistry()
{
    if (g_Registry == nullptr)
        g_Registry = new Registry();
    return *g_Registry;
}

// Abstract: the factory makes nothing.
Object* ProduceGUIElement(MemLabelId, ObjectCreationMode)
{
    return nullptr;
}

// These constants exist for their initialisers, which attach the classes during static
// initialisation.
const bool kGUIElementAttached = AttachClassImplementation(ClassType::GUIElement,
    ClassImplementation{&ProduceGUIElement, static_cast<int32_t>(sizeof(GUIElement)), nullptr, nullptr, nullptr});
const bool kGUILayerAttached = AttachClassImplementation(ClassType::GUILayer,
    ClassImplementation{&GUILayer::Produce, static_cast<int32_t>(sizeof(GUILayer)), &GUILayer::InitializeClass, nullptr, &GUILayer::CleanupClass});
} // namespace GUILayerDetail

const TypeRecord* GUIElement::GetType() const
{
    return &ClassType::GUIElement;
}

void GUIElement::AddToManager()
{
    // Queues the id, not the pointer, so an element destroyed before the next Apply leaves no
    // dangling entry behind.
    GUIElementRegistry::RequestAdd(GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    GUIElementRegistry::RequestRemove(GetInstanceID());
}

const TypeRecord* GUILayer::GetType() const
{
    return &ClassType::GUILayer;
}

Object* GUILayer::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(GUILayer, label)(label);
}

void GUILayer::InitializeClass()
{
    GUILayerDetail::GetRegistry();
}

void GUILayer::CleanupClass()
{
    delete GUILayerDetail::g_Registry;
    // Reset so that a later GetRegistry builds a new, empty registry instead of returning freed
    // memory.
    GUILayerDetail::g_Registry = nullptr;
}

GUIElement* GUILayer::HitTest(const Vector3f& screenPosition)
{
    GameObject* go = GetGameObject();
    Camera* camera = go != nullptr ? static_cast<Camera*>(go->QueryComponentByType(ClassType::Camera)) : nullptr;
    if (camera == nullptr)
        return nullptr;
    // The caller's z is ignored; the near distance serves as the depth.
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // NaN fails both comparisons, so it is outside too.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return nullptr;
    const float px = viewport.x * static_cast<float>(screen->GetWidth());
    const float py = viewport.y * static_cast<float>(screen->GetHeight());
    const Rectf cameraRect = camera->GetPixelRect();
    // Render does not clear this bit, so an element on layer 2 can be drawn but not hit.
    const uint32_t mask = camera->GetCullingMask() & ~GUILayerDetail::kIgnoreRaycastLayerMask;
    GUIElement* best = nullptr;
    float bestZ = 0.0f;
    for (int32_t id : GUIElementRegistry::GetElements())
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || !object->IsDerivedFrom(&ClassType::GUIElement))
            continue;
        GUIElement* element = static_cast<GUIElement*>(object);
        GameObject* owner = element->GetGameObject();
        // The range test must come before the shift: shifting a 32-bit value by 32 or more is
        // undefined.
        if (owner == nullptr || owner->GetLayer() > 31 || (mask & (1u << owner->GetLayer())) == 0)
            continue;
        const Rectf r = element->GetScreenRect(cameraRect);
        // Right and top edges are exclusive: x 10 with width 20 covers 10 up to but not including
        // 30, so adjoining elements never both claim their shared edge.
        if (!(px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height))
            continue;
        Transform* transform = owner->QueryTransform();
        const float z = transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
        // The null test lets a first candidate with negative z win. The strict comparison keeps
        // the earlier one on a tie: z values 0, 5, 5 pick the second element, the lower id of the
        // two at 5.
        if (best == nullptr || z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

void GUILayer::Render(uint32_t cullingMask, ShaderPassContext& passContext, const Rectf& cameraRect)
{
    GUIElementRegistry::Apply();
    const dynamic_array<int32_t>& ids = GUIElementRegistry::GetElements();
    if (ids.empty())
        return;
    struct Entry
    {
        GUIElement* element;
        float z;
    };
    dynamic_array<Entry> elements(kMemTempAlloc);
    elements.reserve(ids.size());
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || !object->IsDerivedFrom(&ClassType::GUIElement))
            continue;
        GUIElement* element = static_cast<GUIElement*>(object);
        GameObject* owner = element->GetGameObject();
        Transform* transform = owner != nullptr ? owner->QueryTransform() : nullptr;
        elements.push_back(Entry{element, transform != nullptr ? transform->GetLocalPosition().z : 0.0f});
    }
    // Stable, so elements of equal z keep ascending id order and do not swap from frame to frame.
    std::stable_sort(elements.begin(), elements.end(), [](const Entry& a, const Entry& b) { return a.z < b.z; });
    GfxDevice* device = GetGfxDevice();
    // Saved here and put back after the loop, so later drawing sees the state it had set.
    const bool srgb = device != nullptr && device->GetSRGBWrite();
    if (device != nullptr)
        device->SetSRGBWrite(false);
    for (const Entry& entry : elements)
    {
        GameObject* owner = entry.element->GetGameObject();
        if (owner == nullptr || owner->GetLayer() > 31 || (cullingMask & (1u << owner->GetLayer())) == 0)
            continue;
        // A request made while drawing only joins the queue and takes effect at the next Apply.
        entry.element->RenderGUIElement(cameraRect, passContext);
    }
    if (device != nullptr)
        device->SetSRGBWrite(srgb);
}

void GUIElementRegistry::RequestAdd(int32_t instanceID)
{
    GUILayerDetail::GetRegistry().pending.emplace_back(true, instanceID);
}

void GUIElementRegistry::RequestRemove(int32_t instanceID)
{
    GUILayerDetail::GetRegistry().pending.emplace_back(false, instanceID);
}

void GUIElementRegistry::Apply()
{
    GUILayerDetail::Registry& registry = GUILayerDetail::GetRegistry();
    for (const auto& [add, id] : registry.pending)
    {
        dynamic_array<int32_t>& ids = registry.elements;
        // Searched afresh for each request, since an insert or erase invalidates earlier
        // iterators. Inserting at this position keeps the order. Adding a present id or removing
        // an absent one does nothing: with 3 and 9 registered, the requests add 5, add 5, remove 3
        // leave 5 and 9.
        auto at = std::lower_bound(ids.begin(), ids.end(), id);
        const bool present = at != ids.end() && *at == id;
        if (add && !present)
            ids.insert(at, id);
        else if (!add && present)
            ids.erase(at);
    }
    registry.pending.clear();
}

const dynamic_array<int32_t>& GUIElementRegistry::GetElements()
{
    return GUILayerDetail::GetRegistry().elements;
}
