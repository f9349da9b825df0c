#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedPPtr.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/IUISystem.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/BuiltinDefaultMaterials.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Utilities/Format.h"

MessageIdentifier kCanvasHierarchyChanged("OnCanvasHierarchyChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier kCanvasGroupChanged("OnCanvasGroupChanged", MessageIdentifier::kSendToScripts);

namespace UI
{
namespace
{
const bool kCanvasAttached = AttachClassImplementation(ClassType::Canvas,
    ClassImplementation{&Canvas::Produce, static_cast<int32_t>(sizeof(Canvas)), &Canvas::InitializeClass, nullptr, &Canvas::CleanupClass});

int g_TRSSystem = -1;
int g_SiblingSystem = -1;
int g_ParentHierarchySystem = -1;
TransformChangeDispatch* g_Dispatch = nullptr;
TransformHierarchyChangeDispatch* g_HierarchyDispatch = nullptr;
CanvasManager* g_OwnedManager = nullptr;
int32_t g_DefaultMaterial = 0;
[[maybe_unused]] const bool g_DefaultMaterialForgotten = RegisterRunTimeIDCache(&g_DefaultMaterial);
int32_t g_ETC1Material = 0;

uint64_t SystemBit(int system)
{
    return system >= 0 ? (uint64_t(1) << system) : 0;
}

Canvas* CanvasOn(GameObject* go)
{
    Component* c = go != nullptr ? go->QueryComponentByType(ClassType::Canvas) : nullptr;
    return static_cast<Canvas*>(c);
}

Canvas* CanvasOn(Transform* transform)
{
    return transform != nullptr ? CanvasOn(transform->GetGameObject()) : nullptr;
}

Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    Matrix4x4f m;
    QuaternionToMatrix(q, m);
    return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z, m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

void BroadcastHierarchyChanged(Transform* transform)
{
    if (transform == nullptr)
        return;
    MessageData data;
    transform->BroadcastMessageAny(kCanvasHierarchyChanged, data);
}

void BroadcastDimensionsChanged(Transform* transform)
{
    if (transform == nullptr)
        return;
    MessageData data;
    transform->BroadcastMessageAny(kRectTransformDimensionsChange, data);
}

void OnCanvasHierarchyChangedMessage(Object* receiver, int, MessageData&)
{
    Canvas& canvas = *static_cast<Canvas*>(receiver);
    if (CanvasManager* manager = GetCanvasManager())
    {
        // Every listed canvas and all their nested ones rebuild their element lists.
        struct Marker
        {
            static void Mark(Canvas& c)
            {
                c.SetDirty(kCanvasDirtyHierarchy);
                for (Canvas* nested : c.GetNestedCanvases())
                    Mark(*nested);
            }
        };
        for (Canvas* listed : manager->GetCanvases())
            Marker::Mark(*listed);
    }
    if (!canvas.IsActiveAndEnabled())
        return;
    canvas.FindParentCanvas();
    canvas.RecomputeCanvasMatrix();
    canvas.SetDirty(kCanvasDirtyGeometry | kCanvasDirtyHierarchy);
}

void OnParentHierarchyChanged(const TransformAccess* transforms, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].hierarchy->transformObjects[transforms[i].index];
        GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (go == nullptr)
            continue;
        for (int c = 0; c < go->GetComponentCount(); ++c)
        {
            Component* component = go->GetComponentPtrAtIndex(c);
            if (component != nullptr && component->IsDerivedFrom(&ClassType::Canvas))
            {
                Canvas* canvas = static_cast<Canvas*>(component);
                if (canvas->IsActiveAndEnabled())
                    canvas->FindParentCanvas();
            }
        }
    }
}

// Canvas matrices of the canvases on moved transforms.
void ProcessCanvasTRSChanges()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr || dispatch != g_Dispatch || g_TRSSystem < 0)
        return;
    if ((dispatch->GetPendingSystems() & SystemBit(g_TRSSystem)) == 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch->GetChangedTransforms(g_TRSSystem, changed);
    for (const TransformAccess& access : changed)
    {
        if (Canvas* canvas = CanvasOn(access.hierarchy->transformObjects[access.index]))
        {
            canvas->RecomputeCanvasMatrix();
            canvas->SetDirty(kCanvasDirtyGeometry | kCanvasDirtyHierarchy);
        }
    }
}

// A nested canvas whose sibling order changed asks its parent to rebuild.
void ProcessCanvasSiblingChanges()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr || dispatch != g_Dispatch || g_SiblingSystem < 0)
        return;
    if ((dispatch->GetPendingSystems() & SystemBit(g_SiblingSystem)) == 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch->GetChangedTransforms(g_SiblingSystem, changed);
    for (const TransformAccess& access : changed)
    {
        Canvas* canvas = CanvasOn(access.hierarchy->transformObjects[access.index]);
        if (canvas != nullptr && canvas->GetParentCanvas() != nullptr)
            canvas->GetParentCanvas()->SetDirty(kCanvasDirtyHierarchy);
    }
}

Material* CreateDefaultMaterial(uint32_t builtinKind, const char* shaderName, const char* materialName, int32_t& cache)
{
    if (Material* builtin = GetBuiltinDefaultMaterial(builtinKind))
        return builtin;
    if (cache != 0)
    {
        Object* cached = Object::IDToPointer(cache);
        if (cached != nullptr && cached->IsDerivedFrom(&ClassType::Material))
            return static_cast<Material*>(cached);
    }
    Shader* shader = GetScriptMapper() != nullptr ? GetScriptMapper()->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Material* material = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
    if (material == nullptr)
        return nullptr;
    material->SetName(materialName);
    cache = material->GetInstanceID();
    return material;
}

const char* kClipKeyword = "ONDREL_UI_CLIP_RECT";
} // namespace

float ComputeGroupAlpha(Transform* start, Transform* stop, float factor)
{
    float product = 1.0f;
    for (Transform* t = start; t != nullptr && t != stop; t = t->GetParent())
    {
        GameObject* go = t->GetGameObject();
        if (go == nullptr)
            continue;
        for (int c = 0; c < go->GetComponentCount(); ++c)
        {
            Component* component = go->GetComponentPtrAtIndex(c);
            if (component == nullptr || !component->IsDerivedFrom(&ClassType::CanvasGroup))
                continue;
            CanvasGroup* group = static_cast<CanvasGroup*>(component);
            if (!group->GetEnabled())
                continue;
            product *= group->GetAlpha();
            if (group->GetIgnoreParentGroups())
                return product;
        }
    }
    return product * factor;
}

Canvas::Canvas(MemLabelId label)
    : Behaviour(label), m_Handles(kMemDefault), m_Elements(kMemDefault), m_NestedCanvases(kMemDefault), m_Users(kMemDefault)
{
}

Canvas::~Canvas() = default;

const TypeRecord* Canvas::GetType() const
{
    return &ClassType::Canvas;
}

Object* Canvas::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Canvas, label)(label);
}

void Canvas::InitializeClass()
{
    if (kCanvasHierarchyChanged.messageID >= 0)
        GetMessageHandler().RegisterMessageCallback(&ClassType::Canvas, kCanvasHierarchyChanged, &OnCanvasHierarchyChangedMessage, nullptr);
    if (GetCanvasManager() == nullptr)
    {
        g_OwnedManager = ONDREL_NEW(CanvasManager, kMemRenderer)();
        SetIUISystem(g_OwnedManager);
        InstallCanvasManagerHooks(g_OwnedManager);
    }
    g_Dispatch = GetTransformChangeDispatch();
    if (g_Dispatch != nullptr)
    {
        g_TRSSystem = g_Dispatch->RegisterSystem("gTransformGlobalTRSChangeSystem",
            TransformChangeDispatch::kTranslationChange | TransformChangeDispatch::kRotationChange | TransformChangeDispatch::kScaleChange);
        g_SiblingSystem = g_Dispatch->RegisterSystem("gSiblingHierarchyChangeSystem", TransformChangeDispatch::kSiblingOrderChange);
    }
    g_HierarchyDispatch = GetTransformHierarchyChangeDispatch();
    if (g_HierarchyDispatch != nullptr)
        g_ParentHierarchySystem = g_HierarchyDispatch->RegisterSystem("gParentHierarchyChangeSystem",
            TransformHierarchyChangeDispatch::kHierarchyParentChanged, &OnParentHierarchyChanged);
}

void Canvas::CleanupClass()
{
    if (g_OwnedManager != nullptr)
    {
        RemoveCanvasManagerHooks();
        if (GetCanvasManager() == g_OwnedManager)
            SetIUISystem(nullptr);
        ONDREL_DELETE(g_OwnedManager, kMemRenderer);
        g_OwnedManager = nullptr;
    }
    if (g_Dispatch != nullptr && g_Dispatch == GetTransformChangeDispatch())
    {
        g_Dispatch->UnregisterSystem(g_TRSSystem);
        g_Dispatch->UnregisterSystem(g_SiblingSystem);
    }
    if (g_HierarchyDispatch != nullptr && g_HierarchyDispatch == GetTransformHierarchyChangeDispatch())
        g_HierarchyDispatch->UnregisterSystem(g_ParentHierarchySystem);
    g_TRSSystem = g_SiblingSystem = g_ParentHierarchySystem = -1;
    g_Dispatch = nullptr;
    g_HierarchyDispatch = nullptr;
    ForgetDefaultMaterials();
}

// ---- effective values ---------------------------------------------------------------------------

Canvas& Canvas::GetRootCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr)
        c = c->m_ParentCanvas;
    return *c;
}

const Canvas& Canvas::GetRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

Canvas& Canvas::GetSortingRoot()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverrideSorting)
        c = c->m_ParentCanvas;
    return *c;
}

const Canvas& Canvas::GetSortingRoot() const
{
    return const_cast<Canvas*>(this)->GetSortingRoot();
}

Camera* Canvas::GetWorldCamera() const
{
    const int32_t id = GetRootCanvas().m_Camera;
    if (id == 0)
        return nullptr;
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->IsDerivedFrom(&ClassType::Camera) ? static_cast<Camera*>(object) : nullptr;
}

int32_t Canvas::GetWorldCameraID() const
{
    return GetRootCanvas().m_Camera;
}

int Canvas::GetRenderMode() const
{
    const int mode = GetRootCanvas().m_RenderMode;
    if (mode == kRenderModeScreenSpaceCamera)
        return GetWorldCamera() != nullptr ? kRenderModeScreenSpaceCamera : kRenderModeScreenSpaceOverlay;
    // A stored mode outside the three draws as a world-space canvas.
    return mode == kRenderModeScreenSpaceOverlay ? kRenderModeScreenSpaceOverlay : kRenderModeWorldSpace;
}

bool Canvas::GetPixelPerfect() const
{
    const Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return c->m_PixelPerfect;
}

int32_t Canvas::GetSortingLayerID() const
{
    return GetSortingRoot().m_SortingLayerID;
}

int16_t Canvas::GetSortingOrder() const
{
    return GetSortingRoot().m_SortingOrder;
}

int16_t Canvas::GetSortingLayerIndex() const
{
    return GetSortingRoot().m_SortingLayerIndex;
}

float Canvas::GetScaleFactor() const
{
    return GetRootCanvas().m_ScaleFactor;
}

float Canvas::GetReferencePixelsPerUnit() const
{
    return GetRootCanvas().m_ReferencePixelsPerUnit;
}

int8_t Canvas::GetTargetDisplay() const
{
    return GetRootCanvas().m_TargetDisplay;
}

Transform* Canvas::GetTransformPtr() const
{
    GameObject* go = GetGameObject();
    return go != nullptr ? go->QueryTransform() : nullptr;
}

RectTransform* Canvas::GetRectTransform() const
{
    Transform* t = GetTransformPtr();
    return t != nullptr && t->IsDerivedFrom(&ClassType::RectTransform) ? static_cast<RectTransform*>(t) : nullptr;
}

void Canvas::CacheSortingLayerIndex()
{
    TagManager* tags = GetTagManager();
    m_SortingLayerIndex = static_cast<int16_t>(tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(m_SortingLayerID)) : 0);
}

uint64_t Canvas::MakeSortingKey(int16_t layerIndex, int16_t order)
{
    const uint32_t layer = (static_cast<uint32_t>(static_cast<int32_t>(layerIndex)) << 16) ^ 0x80000000u;
    const uint32_t shiftedOrder = static_cast<uint32_t>(static_cast<int32_t>(order) + 0x8000) & 0xFFFFu;
    return (uint64_t(0xFFFFF) << 44) | uint64_t(layer | shiftedOrder);
}

uint64_t Canvas::GetIntermediateRendererSortingKey() const
{
    const Canvas& root = GetSortingRoot();
    return MakeSortingKey(root.m_SortingLayerIndex, root.m_SortingOrder);
}

// ---- setters ------------------------------------------------------------------------------------

void Canvas::SetRenderMode(int mode)
{
    Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == mode)
        return;
    root.m_RenderMode = mode;
    // A switch to overlay asks for the "Default" sorting layer; the setter ignores the request
    // in overlay mode, so the stored layer stays.
    if (mode == kRenderModeScreenSpaceOverlay)
        if (TagManager* tags = GetTagManager())
            root.SetSortingLayerID(static_cast<int32_t>(tags->GetSortingLayerUniqueIDFromName("Default")));
    root.UpdateCanvasRectTransform(true);
}

void Canvas::SetWorldCamera(int32_t cameraInstanceID)
{
    Canvas& root = GetRootCanvas();
    if (root.m_Camera != cameraInstanceID)
        root.m_Camera = cameraInstanceID;
    if (root.m_RenderMode == kRenderModeScreenSpaceCamera)
    {
        root.UpdateCanvasRectTransform(true);
        BroadcastDimensionsChanged(root.GetTransformPtr());
    }
}

void Canvas::SetScaleFactor(float value)
{
    Canvas& root = GetRootCanvas();
    if (std::isnan(value))
        return;
    value = std::max(value, 0.0001f);
    if (value == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = value;
    root.UpdateCanvasRectTransform(true);
    BroadcastDimensionsChanged(root.GetTransformPtr());
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas& root = GetRootCanvas();
    value = std::max(value, 0.0001f);
    if (value == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = value;
    BroadcastDimensionsChanged(root.GetTransformPtr());
}

void Canvas::SetPixelPerfect(bool value)
{
    if (value == m_PixelPerfect)
        return;
    m_PixelPerfect = value;
    m_LastPixelPerfect = value;
    BroadcastDimensionsChanged(GetTransformPtr());
}

void Canvas::SetPlaneDistance(float value)
{
    if (value == m_PlaneDistance)
        return;
    m_PlaneDistance = value;
    m_LastPlaneDistance = value;
    if (IsRoot())
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->Sort();
        SetDirty(kCanvasDirtyGeometry | kCanvasDirtyHierarchy);
    }
}

void Canvas::SetOverrideSorting(bool value)
{
    if (IsRoot() || value == m_OverrideSorting)
        return;
    const bool placed = IsActiveAndEnabled();
    if (placed)
        LeavePlace();
    m_OverrideSorting = value;
    if (!placed)
        return;
    EnterPlace();
    BroadcastHierarchyChanged(GetTransformPtr());
    RecomputeCanvasMatrix();
    SetDirty(kCanvasDirtyGeometry | kCanvasDirtyHierarchy);
}

void Canvas::SetSortingLayerID(int32_t id)
{
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay)
        return;
    if (!IsRoot() && !m_OverrideSorting)
        return;
    TagManager* tags = GetTagManager();
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(static_cast<uint32_t>(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    CacheSortingLayerIndex();
}

void Canvas::SetSortingOrder(int16_t order)
{
    if (!IsRoot() && !m_OverrideSorting)
        return;
    m_SortingOrder = order;
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay)
        if (CanvasManager* manager = GetCanvasManager())
            manager->Sort();
}

// ---- lists --------------------------------------------------------------------------------------

void Canvas::LeavePlace()
{
    CanvasManager* manager = GetCanvasManager();
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->Remove(*this);
    }
    else
    {
        dynamic_array<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
        auto it = std::find(nested.begin(), nested.end(), this);
        if (it != nested.end())
        {
            nested.erase(it);
            m_ParentCanvas->SetDirty(kCanvasDirtyHierarchy);
        }
        if (manager != nullptr)
            manager->RemoveDirtyRenderers(this);
    }
}

void Canvas::EnterPlace()
{
    CanvasManager* manager = GetCanvasManager();
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->Insert(*this);
        return;
    }
    dynamic_array<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
    if (std::find(nested.begin(), nested.end(), this) == nested.end())
    {
        nested.push_back(this);
        m_ParentCanvas->SetDirty(kCanvasDirtyHierarchy);
    }
    if (manager != nullptr && manager->Contains(*this))
        manager->Remove(*this);
}

void Canvas::SetParentCanvas(Canvas* parent)
{
    m_ParentCanvas = parent;
}

void Canvas::FindParentCanvas()
{
    Transform* transform = GetTransformPtr();
    Canvas* found = nullptr;
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr; t = t->GetParent())
    {
        Canvas* candidate = CanvasOn(t);
        if (candidate == nullptr || candidate == this)
            continue;
        GameObject* go = candidate->GetGameObject();
        const bool alive = (go != nullptr && go->IsActive()) || candidate->IsActiveAndEnabled();
        if (alive && !candidate->m_BeingDestroyed)
        {
            found = candidate;
            break;
        }
    }
    if (found == m_ParentCanvas)
        return;
    if (m_ParentCanvas != nullptr)
    {
        m_BoundsDirty = true;
        m_ParentCanvas->MarkBoundsDirtyUpwards();
    }
    if (found != nullptr)
        found->MarkBoundsDirtyUpwards();
    LeavePlace();
    m_ParentCanvas = found;
    EnterPlace();
}

void Canvas::AddUser(ICanvasUser* user)
{
    if (user != nullptr && std::find(m_Users.begin(), m_Users.end(), user) == m_Users.end())
        m_Users.push_back(user);
}

void Canvas::RemoveUser(ICanvasUser* user)
{
    auto it = std::find(m_Users.begin(), m_Users.end(), user);
    if (it != m_Users.end())
        m_Users.erase(it);
}

void Canvas::UpdateTotals(uint32_t oldVertices, uint32_t newVertices, uint32_t oldIndices, uint32_t newIndices)
{
    m_VertexTotal = m_VertexTotal > oldVertices ? m_VertexTotal - oldVertices : 0;
    m_VertexTotal = newVertices > UINT32_MAX - m_VertexTotal ? UINT32_MAX : m_VertexTotal + newVertices;
    m_IndexTotal = m_IndexTotal > oldIndices ? m_IndexTotal - oldIndices : 0;
    m_IndexTotal = newIndices > UINT32_MAX - m_IndexTotal ? UINT32_MAX : m_IndexTotal + newIndices;
}

void Canvas::SyncBatchFence()
{
    SyncFence(m_BatchData.batchFence);
    // What the jobs found is reported once, by the main thread.
    if (m_BatchData.oversizeElement >= 0 || m_BatchData.badSubMeshElement >= 0)
    {
        auto report = [this](int32_t element, const char* what) {
            if (element < 0 || size_t(element) >= m_Elements.size())
                return;
            const int32_t owner = m_Elements[size_t(element)].ownerInstanceID;
            Object* object = Object::IDToPointer(owner);
            WarningStringObject(Format(what, object != nullptr ? object->GetName() : ""), owner);
        };
        report(m_BatchData.oversizeElement,
            "The canvas renderer of '%s' draws a submesh of more than 65535 vertices, which no canvas batch can hold; it is not drawn.");
        report(m_BatchData.badSubMeshElement,
            "The mesh of the canvas renderer of '%s' has a submesh that points past its vertex or index data; it is not drawn.");
        m_BatchData.oversizeElement = -1;
        m_BatchData.badSubMeshElement = -1;
    }
}

void Canvas::DetachAllHandles()
{
    SyncBatchFence();
    for (CanvasElementHandle* handle : m_Handles)
        if (handle != nullptr)
            handle->Detach();
    for (CanvasElement& element : m_Elements)
        element.ReleaseMesh();
    m_Handles.clear();
    m_Elements.clear();
    m_VertexTotal = 0;
    m_IndexTotal = 0;
}

void Canvas::RecomputeCanvasMatrix()
{
    Transform* root = GetRootCanvas().GetTransformPtr();
    m_CanvasMatrix = root != nullptr ? root->GetWorldToLocalMatrix() : MathConstants::Identity4x4();
    SetDirty(kCanvasDirtyGeometry | kCanvasDirtyHierarchy);
}

void Canvas::MarkBoundsDirtyUpwards()
{
    for (Canvas* c = this; c != nullptr; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
}

// ---- rect transform -----------------------------------------------------------------------------

void Canvas::UpdateCanvasRectTransform(bool placeCameraCanvas)
{
    if ((m_RenderMode == kRenderModeScreenSpaceOverlay || m_RenderMode == kRenderModeScreenSpaceCamera) && m_ParentCanvas == nullptr &&
        GetRectTransform() != nullptr)
        UpdateCanvasRectTransformSelf(placeCameraCanvas);
    for (Canvas* nested : m_NestedCanvases)
        nested->UpdateCanvasRectTransform(true);
}

void Canvas::UpdateCanvasRectTransformSelf(bool placeCameraCanvas)
{
    RectTransform& rt = *GetRectTransform();
    if (m_RenderMode == kRenderModeScreenSpaceOverlay)
    {
        const Vector3f world = rt.GetPosition();
        if (std::fabs(world.z) > 0.0001f)
        {
            const Vector3f flat(world.x, world.y, 0.0f);
            Transform* parent = rt.GetParent();
            rt.SetLocalPosition(parent != nullptr ? parent->InverseTransformPoint(flat) : flat);
        }
    }
    rt.SetAnchorMin(Vector2f(0.0f, 0.0f));
    rt.SetAnchorMax(Vector2f(0.0f, 0.0f));
    rt.SetPivot(Vector2f(0.5f, 0.5f));

    const bool cameraMode = GetRenderMode() == kRenderModeScreenSpaceCamera;
    float w = 0.0f, h = 0.0f, s = m_ScaleFactor;
    if (cameraMode)
    {
        Camera& camera = *GetWorldCamera();
        const Rectf rect = camera.GetPixelRect();
        w = rect.width;
        h = rect.height;
        float u = 1.0f;
        if (h != 0.0f && !std::isnan(h))
        {
            const float extent = camera.GetOrthographic() ? 2.0f * camera.GetOrthographicSize()
                                                          : 2.0f * m_PlaneDistance * std::tan(camera.GetFov() * 0.5f / 360.0f * 2.0f * 3.1415927f);
            u = extent / h;
        }
        s = u * m_ScaleFactor;
    }
    else
    {
        int width = 0, height = 0;
        if (CanvasManager* manager = GetCanvasManager())
            manager->GetRenderingSize(m_TargetDisplay, width, height);
        w = static_cast<float>(width);
        h = static_cast<float>(height);
    }
    const Vector2f size(w / m_ScaleFactor, h / m_ScaleFactor);
    if (rt.GetSizeDelta().x != size.x || rt.GetSizeDelta().y != size.y)
        rt.SetSizeDelta(size);
    if (cameraMode)
    {
        const Vector3f scale = rt.GetLocalScale();
        if (scale.x != s || scale.y != s || scale.z != s)
            rt.SetLocalScale(Vector3f(s, s, s));
        if (placeCameraCanvas)
            PlaceCanvasInFrontOfCamera();
    }
    else
    {
        Vector3f target(w / 2.0f, h / 2.0f, 0.0f);
        if (Transform* parent = rt.GetParent())
            target = parent->InverseTransformPoint(target);
        const Vector2f anchored = rt.GetAnchoredPosition();
        const float dx = anchored.x - target.x, dy = anchored.y - target.y;
        if (dx * dx + dy * dy > 9.999999e-9f)
            rt.SetAnchoredPosition(Vector2f(w / 2.0f, h / 2.0f));
        rt.SetLocalPositionRotationScale(Vector3f(w / 2.0f, h / 2.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(s, s, s));
    }
    rt.QueueChanges();
}

void Canvas::PlaceCanvasInFrontOfCamera()
{
    if (GetRenderMode() != kRenderModeScreenSpaceCamera || !IsRoot())
        return;
    Camera* camera = GetWorldCamera();
    Transform* transform = GetTransformPtr();
    Transform* cameraTransform = camera != nullptr && camera->GetGameObject() != nullptr ? camera->GetGameObject()->QueryTransform() : nullptr;
    if (transform == nullptr || cameraTransform == nullptr || cameraTransform == transform || cameraTransform->IsChildOf(transform))
        return;
    Vector3f cameraPosition;
    Quaternionf cameraRotation;
    cameraTransform->GetPositionAndRotation(cameraPosition, cameraRotation);
    const Vector3f offset = Rotate(cameraRotation, Vector3f(0.0f, 0.0f, m_PlaneDistance));
    const Vector3f target(cameraPosition.x + offset.x, cameraPosition.y + offset.y, cameraPosition.z + offset.z);
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z))
        return;
    const Vector3f current = transform->GetPosition();
    const float dx = target.x - current.x, dy = target.y - current.y, dz = target.z - current.z;
    if (dx * dx + dy * dy + dz * dz > 9.9999994e-11f)
        transform->SetPosition(target);
    const Quaternionf rotation = transform->GetRotation();
    if (rotation.x != cameraRotation.x || rotation.y != cameraRotation.y || rotation.z != cameraRotation.z || rotation.w != cameraRotation.w)
        transform->SetRotation(cameraRotation);
    transform->QueueChanges();
}

// ---- hierarchy ----------------------------------------------------------------------------------

void Canvas::AppendPlaceholder(Canvas& nested)
{
    CanvasElement element;
    element.placeholder = 1;
    Transform* transform = nested.GetTransformPtr();
    Matrix4x4f localToWorld = transform != nullptr ? transform->GetLocalToWorldMatrix() : MathConstants::Identity4x4();
    MultiplyMatrices3x4(m_CanvasMatrix, localToWorld, element.matrix);
    if (RectTransform* rt = nested.GetRectTransform())
    {
        const Rectf r = rt->GetRect();
        element.localBounds.min = Vector3f(r.x, r.y, 0.0f);
        element.localBounds.max = Vector3f(r.x + r.width, r.y + r.height, 0.0f);
        element.UpdateCanvasBounds();
    }
    element.elementIndex = static_cast<int32_t>(m_Elements.size());
    element.ownerInstanceID = nested.GetGameObjectInstanceID();
    m_Elements.push_back(element);
}

void Canvas::WalkForHierarchy(Transform& transform, float& counter)
{
    GameObject* go = transform.GetGameObject();
    if (go == nullptr || !go->IsActive())
        return;
    CanvasRenderer* renderer = static_cast<CanvasRenderer*>(go->QueryComponentByType(ClassType::CanvasRenderer));
    bool ownRenderer = false;
    if (renderer != nullptr)
    {
        Canvas* nearest = nullptr;
        for (Transform* t = &transform; t != nullptr && nearest == nullptr; t = t->GetParent())
            nearest = CanvasOn(t);
        if (nearest == this)
        {
            renderer->RegisterElement(*this, false);
            ownRenderer = true;
        }
        else
        {
            Canvas* n = nearest;
            while (n != nullptr && n->m_ParentCanvas != this)
                n = n->m_ParentCanvas;
            if (n != nullptr && !n->m_OverrideSorting && n->m_OrderIndex == -1.0f)
            {
                AppendPlaceholder(*n);
                n->m_OrderIndex = counter;
                counter += 1.0f;
            }
            return;
        }
    }
    for (int c = 0; c < transform.GetChildrenCount(); ++c)
        WalkForHierarchy(*transform.GetChild(c), counter);
    if (ownRenderer && renderer->GetHasPopInstruction())
        renderer->RegisterElement(*this, true);
}

bool Canvas::NestedCanvasLess(const Canvas* a, const Canvas* b, bool compareLayers)
{
    if (compareLayers && a->GetSortingLayerIndex() != b->GetSortingLayerIndex())
        return a->GetSortingLayerIndex() < b->GetSortingLayerIndex();
    if (a->GetSortingOrder() != b->GetSortingOrder())
        return a->GetSortingOrder() < b->GetSortingOrder();
    const bool placedA = a->m_OrderIndex != -1.0f, placedB = b->m_OrderIndex != -1.0f;
    // Placed before unplaced; two unplaced compare equal (a strict weak order for std::sort).
    if (placedA != placedB)
        return placedA;
    if (!placedA)
        return false;
    return a->m_OrderIndex < b->m_OrderIndex;
}

void Canvas::SortNestedCanvases()
{
    const bool compareLayers = GetRenderMode() != kRenderModeScreenSpaceOverlay;
    std::sort(m_NestedCanvases.begin(), m_NestedCanvases.end(),
        [compareLayers](const Canvas* a, const Canvas* b) { return NestedCanvasLess(a, b, compareLayers); });
}

void Canvas::AssignDepths(int& counter)
{
    size_t nextNested = 0;
    int32_t position = 0;
    for (CanvasElementHandle* handle : m_Handles)
    {
        while (handle != nullptr && handle->elementIndex > position && nextNested < m_NestedCanvases.size())
        {
            m_NestedCanvases[nextNested++]->AssignDepths(counter);
            ++position;
        }
        if (handle != nullptr)
            handle->absoluteDepth = counter++;
        ++position;
    }
    while (nextNested < m_NestedCanvases.size())
        m_NestedCanvases[nextNested++]->AssignDepths(counter);
}

void Canvas::UpdateHierarchy()
{
    ProcessCanvasSiblingChanges();
    if ((m_DirtyFlags & kCanvasDirtyHierarchy) == 0)
        return;
    DetachAllHandles();
    m_DirtyFlags = 0;
    for (Canvas* nested : m_NestedCanvases)
        nested->m_OrderIndex = -1.0f;
    float counter = 0.0f;
    if (Transform* transform = GetTransformPtr())
    {
        GameObject* go = GetGameObject();
        // The canvas's own object is walked even when a renderer sits on it.
        if (go != nullptr && go->IsActive())
            WalkForHierarchy(*transform, counter);
    }
    SortNestedCanvases();
    int depth = 0;
    GetSortingRoot().AssignDepths(depth);
    m_DirtyFlags = static_cast<uint16_t>((m_DirtyFlags & ~kCanvasDirtyHierarchy) | kCanvasDirtyGeometry);
}

// ---- frame update -------------------------------------------------------------------------------

int32_t Canvas::GetSortingBucketCount()
{
    RectTransform* rt = GetRectTransform();
    if (rt == nullptr)
        return 120;
    const Rectf r = rt->GetRect();
    const float factor = GetRootCanvas().m_SortingBucketNormalizedSize;
    const float size = std::min(std::fabs(std::max(r.width, r.height)) * factor, 2.1474835e9f);
    if (!std::isfinite(size))
        return 120;
    const int32_t bucket = static_cast<int32_t>(size);
    return bucket < 2 ? 1 : bucket;
}

void Canvas::UpdateCanvas(bool updateRectTransform)
{
    SyncBatchFence();
    if (updateRectTransform)
        UpdateCanvasRectTransform(true);
    ProcessCanvasTRSChanges();
    Transform* transform = GetTransformPtr();
    Transform* parentTransform = m_ParentCanvas != nullptr ? m_ParentCanvas->GetTransformPtr() : nullptr;
    m_InheritedAlpha = ComputeGroupAlpha(transform, parentTransform, m_ParentCanvas != nullptr ? m_ParentCanvas->m_InheritedAlpha : 1.0f);
    CanvasRenderer::ProcessTransformChanges();
    if (m_DirtyFlags & kCanvasDirtyHierarchy)
        UpdateHierarchy();
    if (CanvasManager* manager = GetCanvasManager())
        manager->Flush(this);
    if (m_DirtyFlags & kCanvasDirtyGeometry)
    {
        const Canvas& root = GetRootCanvas();
        CanvasUpdateParams params;
        params.notWorldSpace = GetRenderMode() != kRenderModeWorldSpace ? 1 : 0;
        const float bucket = root.m_SortingBucketNormalizedSize;
        params.bucketFactor = bucket == 0.0f || !std::isfinite(bucket) ? 0.1f : bucket;
        params.minimumBucket = GetSortingBucketCount();
        params.channelFlags = m_AdditionalShaderChannelsFlag;
        const int count = m_InheritedAlpha > 0.0f ? static_cast<int>(m_Elements.size()) : 0;
        CanvasScheduleGeometryJobs(m_BatchData, count, m_Elements.data(), m_VertexTotal, m_IndexTotal, params, m_InheritedAlpha);
        m_DirtyFlags = static_cast<uint16_t>(m_DirtyFlags & ~kCanvasDirtyGeometry);
        MarkBoundsDirtyUpwards();
    }
    for (Canvas* nested : m_NestedCanvases)
        nested->UpdateCanvas(false);
}

const CanvasBounds& Canvas::GetCanvasBounds()
{
    if (!m_BoundsDirty)
        return m_Bounds;
    SyncBatchFence();
    m_Bounds = m_BatchData.bounds;
    for (Canvas* nested : m_NestedCanvases)
        m_Bounds.Encapsulate(nested->GetCanvasBounds());
    m_BoundsDirty = false;
    return m_Bounds;
}

// ---- drawing ------------------------------------------------------------------------------------

bool Canvas::BatchNeedsClipping(const CanvasBatch& batch) const
{
    const int32_t useClipRect = GetCanvasPropertyNames().useClipRect;
    for (int32_t i = batch.firstSubBatch; i < batch.firstSubBatch + batch.subBatchCount; ++i)
    {
        if (i < 0 || size_t(i) >= m_BatchData.subBatches.size())
            break;
        const ShaderPropertySheet* sheet = m_BatchData.subBatches[size_t(i)].properties;
        if (sheet == nullptr)
            continue;
        const int index = sheet->FindPropertyIndex(FastPropertyName(useClipRect), kShaderPropFloat);
        if (index >= 0 && sheet->GetFloat(index) != 0.0f)
            return true;
    }
    return false;
}

void Canvas::DrawBatch(const CanvasBatch& batch)
{
    Object* object = Object::IDToPointer(batch.material);
    if (object == nullptr || !object->IsDerivedFrom(&ClassType::Material))
        return;
    Material& material = *static_cast<Material*>(object);
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* passContext = GetSharedPassContext();
    CanvasGeometryBuffers* buffers = m_BatchData.buffers;
    if (device == nullptr || passContext == nullptr || buffers == nullptr)
        return;
    const bool needsClip = BatchNeedsClipping(batch);
    const bool hadKeyword = material.IsKeywordEnabled(kClipKeyword);
    if (needsClip && !hadKeyword)
        material.EnableKeyword(kClipKeyword);
    else if (!needsClip && hadKeyword)
        material.DisableKeyword(kClipKeyword);
    Shader* shader = material.GetShader();
    RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const int subShader = form != nullptr ? form->GetActiveSubShaderIndex() : 0;
    const int passes = material.GetPassCount();
    VertexStreamSource stream;
    stream.buffer = buffers->vertexBuffer;
    stream.stride = m_BatchData.stride;
    for (int pass = 0; pass < passes; ++pass)
    {
        if (material.SetPass(pass, *passContext, subShader) == -1)
            continue;
        for (int32_t i = batch.firstSubBatch; i < batch.firstSubBatch + batch.subBatchCount; ++i)
        {
            const CanvasSubBatch& subBatch = m_BatchData.subBatches[size_t(i)];
            if (subBatch.range.indexCount == 0)
                continue;
            if (subBatch.properties != nullptr)
                device->ApplyShaderProperties(*subBatch.properties);
            device->DrawBuffersFromIndexBuffer(buffers->indexBuffer, &stream, 1, &subBatch.range, 1, m_BatchData.vertexDeclaration,
                m_BatchData.channelMask);
        }
    }
    if (hadKeyword != material.IsKeywordEnabled(kClipKeyword))
    {
        if (hadKeyword)
            material.EnableKeyword(kClipKeyword);
        else
            material.DisableKeyword(kClipKeyword);
    }
}

void Canvas::DrawBatchesOf(Canvas& canvas)
{
    canvas.m_BatchData.SyncFences();
    canvas.SyncBatchFence();
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    int width = 0, height = 0;
    if (CanvasManager* manager = GetCanvasManager())
        manager->GetRenderingSize(canvas.m_TargetDisplay, width, height);
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1000.0f, 1000.0f);
    Transform* rootTransform = canvas.GetRootCanvas().GetTransformPtr();
    const Matrix4x4f rootToWorld = rootTransform != nullptr ? rootTransform->GetLocalToWorldMatrix() : MathConstants::Identity4x4();
    canvas.m_OverlayProjection = ortho;
    canvas.m_OverlayProjection *= rootToWorld;

    size_t nextNested = 0;
    for (const CanvasBatch& batch : canvas.m_BatchData.batches)
    {
        if (batch.nestedCanvasMarker)
        {
            if (nextNested < canvas.m_NestedCanvases.size())
                DrawBatchesOf(*canvas.m_NestedCanvases[nextNested++]);
            continue;
        }
        device->SetProjectionMatrix(canvas.m_OverlayProjection);
        device->SetViewMatrix(MathConstants::Identity4x4());
        device->SetWorldMatrix(MathConstants::Identity4x4());
        device->UpdateViewProjectionMatrix();
        if (canvas.m_BatchData.buffers != nullptr)
            canvas.DrawBatch(batch);
    }
    if (canvas.m_BatchData.batches.empty())
        for (Canvas* nested : canvas.m_NestedCanvases)
            DrawBatchesOf(*nested);
}

void Canvas::DrawOverlay()
{
    DrawBatchesOf(*this);
}

void Canvas::AddRenderersOf(Canvas& canvas, Camera& camera, int& counter)
{
    canvas.m_BatchData.SyncFences();
    canvas.SyncBatchFence();
    size_t nextNested = 0;
    const CanvasBounds& bounds = GetSortingRoot().GetCanvasBounds();
    Transform* rootTransform = canvas.GetRootCanvas().GetTransformPtr();
    const Matrix4x4f rootToWorld = rootTransform != nullptr ? rootTransform->GetLocalToWorldMatrix() : MathConstants::Identity4x4();
    GameObject* go = canvas.GetGameObject();
    const int layer = go != nullptr ? static_cast<int>(go->GetLayer()) : 0;
    const uint64_t key = canvas.GetIntermediateRendererSortingKey();
    for (const CanvasBatch& batch : canvas.m_BatchData.batches)
    {
        if (batch.nestedCanvasMarker)
        {
            if (nextNested < canvas.m_NestedCanvases.size())
                AddRenderersOf(*canvas.m_NestedCanvases[nextNested++], camera, counter);
            continue;
        }
        ++counter;
        if (bounds.IsEmpty())
            continue;
        const Vector3f center((bounds.min.x + bounds.max.x) * 0.5f, (bounds.min.y + bounds.max.y) * 0.5f, (bounds.min.z + bounds.max.z) * 0.5f);
        const Vector3f extents((bounds.max.x - bounds.min.x) * 0.5f, (bounds.max.y - bounds.min.y) * 0.5f, (bounds.max.z - bounds.min.z) * 0.5f);
        CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(&canvas, canvas.m_BatchData.buffers,
            canvas.m_BatchData.vertexDeclaration, canvas.m_BatchData.stride, rootToWorld, counter, center, extents, batch.material, layer,
            &camera, canvas.BatchNeedsClipping(batch));
        if (renderer == nullptr)
            continue;
        renderer->SetSortingKey(key);
        for (int32_t i = batch.firstSubBatch; i < batch.firstSubBatch + batch.subBatchCount; ++i)
            renderer->AddSubBatch(canvas.m_BatchData.subBatches[size_t(i)].range, canvas.m_BatchData.subBatches[size_t(i)].properties);
    }
    if (canvas.m_BatchData.batches.empty())
        for (Canvas* nested : canvas.m_NestedCanvases)
            AddRenderersOf(*nested, camera, counter);
}

void Canvas::AddIntermediateRenderers(Camera& camera, int& counter)
{
    AddRenderersOf(*this, camera, counter);
}

// ---- default materials --------------------------------------------------------------------------

Material* Canvas::GetDefaultCanvasMaterial()
{
    return CreateDefaultMaterial(kBuiltinDefaultUIMaterial, "UI/Default", "Default UI Material", g_DefaultMaterial);
}

Material* Canvas::GetETC1SupportedCanvasMaterial()
{
    return CreateDefaultMaterial(kBuiltinDefaultUIETC1SupportedMaterial, "UI/DefaultETC1", "ETC1 Supported UI Material", g_ETC1Material);
}

void Canvas::ForgetDefaultMaterials()
{
    g_DefaultMaterial = 0;
    g_ETC1Material = 0;
}

// ---- lifecycle ----------------------------------------------------------------------------------

void Canvas::ReleaseDeviceGeometry()
{
    m_BatchData.Release();
    SetDirty(kCanvasDirtyGeometry | kCanvasDirtyHierarchy);
}

void Canvas::WillDestroyComponent()
{
    Behaviour::WillDestroyComponent();
    m_BeingDestroyed = true;
    BroadcastHierarchyChanged(GetTransformPtr());
}

void Canvas::AddToManager()
{
    Transform* transform = GetTransformPtr();
    if (transform != nullptr)
    {
        transform->EnsureHierarchy();
        const TransformAccess access = transform->GetTransformAccess();
        if (access.hierarchy != nullptr)
        {
            if (g_Dispatch != nullptr && g_Dispatch == GetTransformChangeDispatch())
            {
                g_Dispatch->SetSystemInterested(*access.hierarchy, access.index, g_TRSSystem, true);
                g_Dispatch->SetSystemInterested(*access.hierarchy, access.index, g_SiblingSystem, true);
            }
            if (g_HierarchyDispatch != nullptr && g_HierarchyDispatch == GetTransformHierarchyChangeDispatch())
                g_HierarchyDispatch->SetSystemInterested(*access.hierarchy, access.index, g_ParentHierarchySystem, true);
        }
    }
    if (CanvasManager* manager = GetCanvasManager())
        manager->Insert(*this);
    m_BeingDestroyed = false;
    BroadcastHierarchyChanged(transform);
    UpdateCanvasRectTransform(true);
    RecomputeCanvasMatrix();
    SetDirty(kCanvasDirtyGeometry | kCanvasDirtyHierarchy);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetDirty(kCanvasDirtyGeometry | kCanvasDirtyHierarchy);
}

void Canvas::RemoveFromManager()
{
    LeavePlace();
    if (CanvasManager* manager = GetCanvasManager())
    {
        manager->Remove(*this);
        manager->RemoveDirtyRenderers(this);
    }
    BroadcastHierarchyChanged(GetTransformPtr());
    m_ParentCanvas = nullptr;
    DetachAllHandles();
    m_Handles.clear_and_free();
    m_Elements.clear_and_free();
    Transform* transform = GetTransformPtr();
    if (transform != nullptr)
    {
        const TransformAccess access = transform->GetTransformAccess();
        if (access.hierarchy != nullptr)
        {
            if (g_Dispatch != nullptr && g_Dispatch == GetTransformChangeDispatch())
            {
                g_Dispatch->SetSystemInterested(*access.hierarchy, access.index, g_TRSSystem, false);
                g_Dispatch->SetSystemInterested(*access.hierarchy, access.index, g_SiblingSystem, false);
            }
            if (g_HierarchyDispatch != nullptr && g_HierarchyDispatch == GetTransformHierarchyChangeDispatch())
                g_HierarchyDispatch->SetSystemInterested(*access.hierarchy, access.index, g_ParentHierarchySystem, false);
        }
    }
}

void Canvas::CleanupOnMainThread()
{
    // Going away: the parent searches its own leaving sets off pass it over.
    m_BeingDestroyed = true;
    Behaviour::CleanupOnMainThread();
    DetachAllHandles();
    m_BatchData.Release();
    dynamic_array<ICanvasUser*> users(kMemTempAlloc);
    users.swap(m_Users);
    for (ICanvasUser* user : users)
        user->OnCanvasGone();
    // Nested canvases that still name this one lose their parent.
    for (Canvas* nested : m_NestedCanvases)
        if (nested->m_ParentCanvas == this)
            nested->m_ParentCanvas = nullptr;
    m_NestedCanvases.clear();
}

void Canvas::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    SetDirty(kCanvasDirtyGeometry | kCanvasDirtyHierarchy);
    if ((mode & (1 | 4)) != 0 && IsActiveAndEnabled())
    {
        UpdateCanvasRectTransform(true);
        BroadcastDimensionsChanged(GetTransformPtr());
    }
    if ((mode & (1 | 4 | 8)) != 0)
        CacheSortingLayerIndex();
    if ((mode & (1 | 2)) != 0)
    {
        m_LastOverrideSorting = m_OverrideSorting;
        m_LastPixelPerfect = m_PixelPerfect;
        m_LastPlaneDistance = m_PlaneDistance;
        m_LastBucketSize = m_SortingBucketNormalizedSize;
    }
    if ((mode & 16) != 0)
        ApplyLoadedChanges();
}

void Canvas::ApplyLoadedChanges()
{
    if (m_PlaneDistance != m_LastPlaneDistance)
    {
        const float value = m_PlaneDistance;
        m_PlaneDistance = m_LastPlaneDistance;
        SetPlaneDistance(value);
    }
    if (m_PixelPerfect != m_LastPixelPerfect)
    {
        m_LastPixelPerfect = m_PixelPerfect;
        BroadcastDimensionsChanged(GetTransformPtr());
    }
    if (m_OverrideSorting != m_LastOverrideSorting)
    {
        const bool value = m_OverrideSorting;
        m_OverrideSorting = m_LastOverrideSorting;
        SetOverrideSorting(value);
        m_LastOverrideSorting = m_OverrideSorting;
    }
    m_SortingBucketNormalizedSize = std::isnan(m_SortingBucketNormalizedSize) ? m_SortingBucketNormalizedSize
                                                                               : std::min(std::max(m_SortingBucketNormalizedSize, 0.0f), 1.0f);
    if (m_SortingBucketNormalizedSize != m_LastBucketSize)
    {
        m_LastBucketSize = m_SortingBucketNormalizedSize;
        SetDirty(kCanvasDirtyGeometry | kCanvasDirtyHierarchy);
    }
}

void Canvas::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (!(m_ScaleFactor >= 0.001f))
        m_ScaleFactor = std::isnan(m_ScaleFactor) ? 1.0f : 0.001f;
    CanvasManager* manager = GetCanvasManager();
    if (IsActiveAndEnabled() && manager != nullptr)
    {
        if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        {
            if (manager->Contains(*this))
                manager->Remove(*this);
            dynamic_array<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
            if (std::find(nested.begin(), nested.end(), this) == nested.end())
                nested.push_back(this);
        }
        else
        {
            if (m_ParentCanvas != nullptr)
            {
                dynamic_array<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
                auto it = std::find(nested.begin(), nested.end(), this);
                if (it != nested.end())
                    nested.erase(it);
            }
            manager->Insert(*this);
        }
        if (GetRenderMode() == kRenderModeScreenSpaceOverlay)
            manager->Sort();
    }
    GameObject* go = GetGameObject();
    if (go != nullptr && GetRectTransform() == nullptr)
        AddComponentByName(go, "RectTransform", nullptr);
    SetDirty(kCanvasDirtyGeometry | kCanvasDirtyHierarchy);
}

template <class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    NamedPPtr<"Camera"> camera;
    camera.instanceID = m_Camera;
    transfer.Transfer(camera, "m_Camera");
    m_Camera = camera.instanceID;
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        if constexpr (TransferFunction::IsReading())
            m_AdditionalShaderChannelsFlag = 25;
    }
    else
        transfer.Transfer(m_AdditionalShaderChannelsFlag, "m_AdditionalShaderChannelsFlag");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", static_cast<TransferMetaFlags>(0x800001));
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", static_cast<TransferMetaFlags>(1));
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", static_cast<TransferMetaFlags>(1));
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Canvas)
} // namespace UI
