/*
 * Keeps the elements a canvas draws from in step with the mesh, materials, colour, clipping and
 * transform of each UI object. Setters store a value and add bits through SetDirty, which queues
 * the renderer with the canvas manager; SyncDirtyState later copies the flagged groups into the
 * main and pop elements and clears the bits. Elements exist only after RegisterElement, so a
 * change of parent, sibling order or pop state marks the canvas hierarchy dirty instead. Transform
 * changes arrive through three change systems that InitializeClass registers and
 * ProcessTransformChanges reads. The current canvas, the owner in each handle and the dirty-list
 * canvas are separate links and can differ for a while, which is why teardown works from the
 * handles.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include <cmath>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/Utilities/Format.h"

namespace UI
{
namespace
{
// The value itself is not used: its initialiser runs during static initialisation and hands the
// factory, instance size and class start-up and clean-up functions to the class registry.
const bool kCanvasRendererAttached = AttachClassImplementation(ClassType::CanvasRenderer,
    ClassImplementation{&CanvasRenderer::Produce, static_cast<int32_t>(sizeof(CanvasRenderer)), &CanvasRenderer::InitializeClass, nullptr,
        &CanvasRenderer::CleanupClass});

// System indices handed out by the dispatcher; -1 means not registered.
int g_RendererTRSSystem = -1;
int g_RendererParentSystem = -1;
int g_RendererSiblingSystem = -1;
// The dispatcher the indices above belong to. Users compare it with the current one first, because
// an index from one dispatcher means nothing to another.
TransformChangeDispatch* g_RendererDispatch = nullptr;

constexpr int kAlphaOnlyTextureFormat = 1;

// Turns a system index into its mask bit: 3 gives 8, while -1 gives 0, so an unregistered system
// matches no transform. The index has to stay below 64 for the shift to be defined.
uint64_t RendererSystemBit(int system)
{
    return system >= 0 ? (uint64_t(1) << system) : 0;
}

// Null when the component has no game object; callers have to expect that.
Transform* TransformOf(const Component& component)
{
    GameObject* go = component.GetGameObject();
    return go != nullptr ? go->QueryTransform() : nullptr;
}

// The nearest canvas on the game object or its ancestors.
Canvas* FindCanvasAbove(Transform* transform)
{
    for (Transform* t = transform; t != nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObject();
        if (go == nullptr)
            continue;
        if (Component* c = go->QueryComponentByType(ClassType::Canvas))
            return static_cast<Canvas*>(c);
    }
    return nullptr;
}

// Runs when a canvas group affecting this object changes. It only flags the inherited alpha;
// SyncDirtyState recomputes the value.
void OnRendererGroupChanged(Object* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->SetDirty(CanvasRendererDirty::kGroupChange);
}

// Declared ahead because InitializeClass takes its address, while the body stands near the end of
// the file.
void OnRendererHierarchyChanged(Object* receiver, int, MessageData&);
} // namespace

int GetCanvasRendererTRSSystem()
{
    return g_RendererTRSSystem;
}
int GetCanvasRendererParentSystem()
{
    return g_RendererParentSystem;
}
int GetCanvasRendererSiblingSystem()
{
    return g_RendererSiblingSystem;
}

CanvasRenderer::CanvasRenderer(MemLabelId label) : Component(label), m_Materials(kMemDefault), m_PopMaterials(kMemDefault)
{
}

CanvasRenderer::~CanvasRenderer()
{
    if (m_MeshData != nullptr)
        m_MeshData->Release();
}

const TypeRecord* CanvasRenderer::GetType() const
{
    return &ClassType::CanvasRenderer;
}

Object* CanvasRenderer::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(CanvasRenderer, label)(label);
}

// Without a dispatcher the three indices stay -1 and moves go unnoticed, but the message callbacks
// are still registered. A message whose ID is negative gets no callback.
void CanvasRenderer::InitializeClass()
{
    g_RendererDispatch = GetTransformChangeDispatch();
    if (g_RendererDispatch != nullptr)
    {
        g_RendererTRSSystem = g_RendererDispatch->RegisterSystem("gCanvasRendererTransformGlobalTRSChangeSystem",
            TransformChangeDispatch::kTranslationChange | TransformChangeDispatch::kRotationChange | TransformChangeDispatch::kScaleChange);
        // Registered against the component type, unlike the other two systems, which
        // StartListening has to switch on for each transform.
        g_RendererParentSystem = g_RendererDispatch->RegisterSystemForComponentType("gCanvasRendererParentHierarchyChangeSystem", &ClassType::CanvasRenderer,
            TransformChangeDispatch::kParentChange);
        g_RendererSiblingSystem = g_RendererDispatch->RegisterSystem("gCanvasRendererSiblingHierarchyChangeSystem", TransformChangeDispatch::kSiblingOrderChange);
    }
    MessageHandler& handler = GetMessageHandler();
    if (kCanvasGroupChanged.messageID >= 0)
        handler.RegisterMessageCallback(&ClassType::CanvasRenderer, kCanvasGroupChanged, &OnRendererGroupChanged, nullptr);
    if (kCanvasHierarchyChanged.messageID >= 0)
        handler.RegisterMessageCallback(&ClassType::CanvasRenderer, kCanvasHierarchyChanged, &OnRendererHierarchyChanged, nullptr);
}

// Unregisters only if the dispatcher from start-up is still the current one. The indices are reset
// in either case, so RendererSystemBit yields 0 from here on.
void CanvasRenderer::CleanupClass()
{
    if (g_RendererDispatch != nullptr && g_RendererDispatch == GetTransformChangeDispatch())
    {
        g_RendererDispatch->UnregisterSystem(g_RendererTRSSystem);
        g_RendererDispatch->UnregisterSystem(g_RendererParentSystem);
        g_RendererDispatch->UnregisterSystem(g_RendererSiblingSystem);
    }
    g_RendererTRSSystem = g_RendererParentSystem = g_RendererSiblingSystem = -1;
    g_RendererDispatch = nullptr;
}

// ---- dirty state --------------------------------------------------------------------------------

void CanvasRenderer::SetDirty(uint16_t bits)
{
    // The bits are kept even when the renderer cannot be queued below, so a later sync still sees
    // them. The masks combine one or more data groups with flags: kMaterialsChange, 0x808, is
    // kMaterials (0x008) plus kGeometry (0x800).
    m_DirtyFlags |= bits;
    // Already in its canvas's list: nothing more to record.
    if (m_Canvas == nullptr || m_DirtyListCanvas == m_Canvas)
        return;
    // A canvas on an inactive object gets no queue entry.
    GameObject* canvasObject = m_Canvas->GetGameObject();
    if (canvasObject == nullptr || !canvasObject->IsActive())
        return;
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddDirtyRenderer(m_Canvas, this);
}

void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    if (canvas == m_Canvas)
        return;
    // Has to run before m_Canvas is overwritten, because it takes this renderer's vertices and
    // indices off the totals of the canvas being left.
    DetachFromCanvas();
    m_Canvas = canvas;
}

void CanvasRenderer::DetachFromCanvas(bool forget)
{
    // Uses the canvas whose list holds the renderer, which need not be m_Canvas.
    if (m_DirtyListCanvas != nullptr)
        if (CanvasManager* manager = GetCanvasManager())
            manager->RemoveDirtyRenderer(m_DirtyListCanvas, this);
    // UpdateTotals takes old and new values, so passing 0 as the new ones withdraws the
    // contribution. Zeroing the two fields afterwards keeps a second call from withdrawing it
    // again.
    if (m_Canvas != nullptr)
        m_Canvas->UpdateTotals(m_ContributedVertices, 0, m_ContributedIndices, 0);
    m_ContributedVertices = 0;
    m_ContributedIndices = 0;
    if (forget)
        m_Canvas = nullptr;
}

// Marks the given canvas and its parents, up to and including the first that holds elements. With
// A inside B inside C inside D, where A and B are empty and C has three elements, A, B and C are
// marked and D is not. A null canvas does nothing.
void CanvasRenderer::MarkAncestorsUpToFirstWithElements(Canvas* canvas)
{
    for (Canvas* c = canvas; c != nullptr; c = c->GetParentCanvas())
    {
        c->SetDirty(kCanvasDirtyHierarchy);
        if (!c->GetElements().empty())
            break;
    }
}

// ---- setters ------------------------------------------------------------------------------------

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    // Stored and flagged without a comparison, so setting the same colour again still causes a
    // sync.
    m_Color = color;
    SetDirty(CanvasRendererDirty::kColorChange);
}

void CanvasRenderer::EnableRectClipping(const Vector4f& rect)
{
    // The comparison is exact, so the smallest difference in the rectangle counts as a change.
    if (m_ClippingEnabled && m_ClipRect.x == rect.x && m_ClipRect.y == rect.y && m_ClipRect.z == rect.z && m_ClipRect.w == rect.w)
        return;
    m_ClippingEnabled = true;
    m_ClipRect = rect;
    SetDirty(CanvasRendererDirty::kClippingChange);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_ClippingEnabled)
        return;
    // The rectangle keeps its old value. Enabling with that same rectangle still registers as a
    // change, because the enabled flag is part of the test above.
    m_ClippingEnabled = false;
    SetDirty(CanvasRendererDirty::kClippingChange);
}

// Negative counts are treated as 0. Added slots hold ID 0, meaning no material: going from one
// slot to three leaves {id, 0, 0}.
void CanvasRenderer::SetMaterialCount(int count)
{
    if (count < 0)
        count = 0;
    if (count == GetMaterialCount())
        return;
    m_Materials.resize_initialized(size_t(count), 0);
    SetDirty(CanvasRendererDirty::kMaterialsChange);
}

void CanvasRenderer::SetPopMaterialCount(int count)
{
    if (count < 0)
        count = 0;
    if (count == GetPopMaterialCount())
        return;
    m_PopMaterials.resize_initialized(size_t(count), 0);
    SetDirty(CanvasRendererDirty::kMaterialsChange);
}

// The list starts empty, so SetMaterialCount has to come first: with a count of 0 every index is
// rejected, with 2 only 0 and 1 pass. A rejected call logs an error and changes nothing.
void CanvasRenderer::SetMaterial(const Material* material, int index)
{
    if (index < 0 || index >= GetMaterialCount())
    {
        ErrorStringObject("Failed setting material. Index is out of bounds.", GetInstanceID());
        return;
    }
    // Only the instance ID is stored, so the renderer holds no reference to the material.
    const int32_t id = material != nullptr ? material->GetInstanceID() : 0;
    if (m_Materials[size_t(index)] == id)
        return;
    m_Materials[size_t(index)] = id;
    SetDirty(CanvasRendererDirty::kMaterialsChange);
}

void CanvasRenderer::SetPopMaterial(const Material* material, int index)
{
    if (index < 0 || index >= GetPopMaterialCount())
    {
        ErrorStringObject("Failed setting material. Index is out of bounds.", GetInstanceID());
        return;
    }
    const int32_t id = material != nullptr ? material->GetInstanceID() : 0;
    if (m_PopMaterials[size_t(index)] == id)
        return;
    m_PopMaterials[size_t(index)] = id;
    SetDirty(CanvasRendererDirty::kMaterialsChange);
}

// Returns 0 both for an index out of range and for an empty slot, so the two cannot be told apart
// here.
int32_t CanvasRenderer::GetMaterial(int index) const
{
    return index >= 0 && index < GetMaterialCount() ? m_Materials[size_t(index)] : 0;
}

// A null texture resets ID, texel size and alpha-only flag together.
void CanvasRenderer::SetTexture(const Texture* texture)
{
    int32_t id = 0;
    Vector4f texel(0.0f, 0.0f, 0.0f, 0.0f);
    bool alphaOnly = false;
    if (texture != nullptr)
    {
        id = static_cast<int32_t>(texture->GetTextureID().m_ID);
        const Vector2f t = texture->GetTexelSize();
        // The x and y parts hold the texel size, z and w the data width and height.
        texel = Vector4f(t.x, t.y, static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight()));
        // The type check has to precede the cast, since only Texture2D is asked for its format
        // here; other texture kinds count as not alpha-only.
        if (texture->IsDerivedFrom(&ClassType::Texture2D))
            alphaOnly = static_cast<const Texture2D*>(texture)->GetTextureFormat() == kAlphaOnlyTextureFormat;
    }
    const bool changed = id != m_MainTexture || alphaOnly != m_AlphaOnlyTexture;
    m_MainTexture = id;
    m_TexelSize = texel;
    m_AlphaOnlyTexture = alphaOnly;
    if (changed)
        SetDirty(CanvasRendererDirty::kMaterialsChange);
}

void CanvasRenderer::SetAlphaTexture(const Texture* texture)
{
    const int32_t id = texture != nullptr ? static_cast<int32_t>(texture->GetTextureID().m_ID) : 0;
    if (id == m_AlphaTexture)
        return;
    m_AlphaTexture = id;
    SetDirty(CanvasRendererDirty::kMaterialsChange);
}

// Holds a counted reference to the mesh's shared data, not to the mesh. There is no shortcut for
// an unchanged mesh, so passing the same one again acquires its data and bounds afresh.
void CanvasRenderer::SetMesh(const Mesh* mesh)
{
    if (m_MeshData != nullptr)
        m_MeshData->Release();
    m_MeshData = nullptr;
    // Falls back to default bounds, which remain in force when the mesh is null.
    m_LocalBounds = CanvasBounds();
    if (mesh != nullptr)
    {
        m_MeshData = mesh->AcquireSharedMeshData();
        const AABB& bounds = mesh->GetLocalAABB();
        m_LocalBounds.min = bounds.GetMin();
        m_LocalBounds.max = bounds.GetMax();
        // This only warns. The limit is enforced where submeshes are read, in UpdateVertexCounts
        // and SyncDirtyState.
        if (mesh->GetSubMeshCount() > uint32_t(kMaxCanvasElementSubMeshes))
            WarningStringObject(Format("Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.", mesh->GetName(),
                                    kMaxCanvasElementSubMeshes),
                mesh->GetInstanceID());
    }
    // The mask, 0x825, covers the mesh, its local bounds and the canvas bounds derived from them,
    // so all three are refreshed in the same sync.
    SetDirty(CanvasRendererDirty::kSetMesh);
}

// Resets mesh, colour, materials and both textures. Clip rectangle, cull switch and pop settings
// stay as they are.
void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    // Written directly because the kClear mask at the end already includes the colour bit.
    if (!(m_Color == ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)))
        m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    SetMaterialCount(0);
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    // kClear, 0xc6d, contains kEvenWhenInactive (0x400), which lets SyncDirtyState empty the
    // elements even if the object has been switched off.
    SetDirty(CanvasRendererDirty::kClear);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    // Culling also affects the canvas totals: the sync calls UpdateVertexCounts, which counts a
    // culled renderer as 0.
    SetDirty(CanvasRendererDirty::kCullChange);
}

void CanvasRenderer::SetHasPopInstruction(bool value)
{
    if (value == m_HasPopInstruction)
        return;
    m_HasPopInstruction = value;
    // The flag decides whether a second element is needed, and elements are added only through
    // RegisterElement, so the canvas hierarchy is marked rather than the renderer's own bits.
    if (m_Canvas != nullptr)
        m_Canvas->SetDirty(kCanvasDirtyHierarchy);
}

// Tells whether a position or bounds bit has been set since the last sync cleared them, whatever
// set it. After SetMesh (0x825) the masked result is 0x005, so it reports true without any move;
// after SetColor (0x840) it is 0. The call processes pending transform changes for all renderers,
// not just this one.
bool CanvasRenderer::HasMoved()
{
    ProcessTransformChanges();
    return (m_DirtyFlags & (CanvasRendererDirty::kEvenWhenInactive | CanvasRendererDirty::kLocalBounds | CanvasRendererDirty::kMatrix |
                               CanvasRendererDirty::kBounds)) != 0;
}

// ---- registration and synchronisation -----------------------------------------------------------

void CanvasRenderer::RegisterElement(Canvas& canvas, bool pop)
{
    CanvasElementHandle& handle = pop ? m_PopHandle : m_MainHandle;
    // Does nothing if the canvas is the same; otherwise the renderer leaves the previous canvas
    // first.
    SetCanvas(&canvas);
    dynamic_array<CanvasElement>& elements = canvas.GetElements();
    dynamic_array<CanvasElementHandle*>& handles = canvas.GetHandles();
    handle.owner = &canvas;
    // Taken before the push, so the size is the index of the new slot: with five elements present
    // the new one gets 5. Handles have their own index because the two arrays are tracked
    // separately.
    handle.elementIndex = static_cast<int32_t>(elements.size());
    handle.handleIndex = static_cast<int32_t>(handles.size());
    handle.absoluteDepth = -1;
    CanvasElement element;
    element.ownerInstanceID = GetGameObjectInstanceID();
    elements.push_back(element);
    // The canvas keeps the address of a member of this renderer. DetachHandle has to clear that
    // slot before the renderer goes away.
    handles.push_back(&handle);
    canvas.SetDirty(kCanvasDirtyGeometry | kCanvasDirtyHierarchy);
    // The rebuilding canvas zeroed its totals; a renderer that came from another canvas left
    // that one's totals when its canvas changed.
    m_ContributedVertices = 0;
    // Left as it was, the old contribution would be subtracted by the next UpdateVertexCounts from
    // totals that no longer contain it.
    m_ContributedIndices = 0;
    // kRegistration, 0xbff, sets every bit but kEvenWhenInactive, since the new element starts out
    // with nothing except its owner ID.
    SetDirty(CanvasRendererDirty::kRegistration);
}

// Replaces this renderer's share of the canvas totals. Two submeshes of 4 vertices and 6 indices
// each give 8 and 12, or 16 and 24 with a pop instruction, which draws the mesh a second time. A
// culled renderer or one without a mesh counts as 0. Calling it twice is harmless, as the second
// call passes equal old and new values.
void CanvasRenderer::UpdateVertexCounts()
{
    if (m_Canvas == nullptr)
        return;
    // Summed in 64 bits so that adding and doubling cannot wrap before the clamp below.
    uint64_t vertices = 0;
    uint64_t indices = 0;
    if (!m_Cull && m_MeshData != nullptr)
    {
        const size_t count = std::min<size_t>(m_MeshData->m_SubMeshes.size(), kMaxCanvasElementSubMeshes);
        for (size_t i = 0; i < count; ++i)
        {
            vertices += m_MeshData->m_SubMeshes[i].vertexCount;
            indices += m_MeshData->m_SubMeshes[i].indexCount;
        }
    }
    if (m_HasPopInstruction)
    {
        vertices *= 2;
        indices *= 2;
    }
    // A contribution beyond 32 bits is held at the maximum; the canvas refuses such totals.
    const uint32_t v = vertices > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(vertices);
    const uint32_t i = indices > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(indices);
    m_Canvas->UpdateTotals(m_ContributedVertices, v, m_ContributedIndices, i);
    m_ContributedVertices = v;
    m_ContributedIndices = i;
}

// Copies each flagged group into the main element and, if there is one, the pop element. The order
// matters: matrix and local bounds come before the canvas bounds, which are computed from both.
void CanvasRenderer::SyncDirtyState()
{
    using namespace CanvasRendererDirty;
    if (!m_MainHandle.IsAttached() || m_DirtyFlags == 0)
        return;
    GameObject* go = GetGameObject();
    // An inactive renderer returns with its bits intact, so the changes are applied once it is
    // active again. kEvenWhenInactive overrides this.
    if ((go == nullptr || !go->IsActive()) && (m_DirtyFlags & kEvenWhenInactive) == 0)
        return;
    Canvas& canvas = *m_MainHandle.owner;
    dynamic_array<CanvasElement>& elements = canvas.GetElements();
    // Handles and material lists are paired by position: 0 is the main element, 1 the pop element.
    // A pop handle owned by another canvas is left out, because its index refers to that canvas's
    // array.
    CanvasElementHandle* handles[2] = {&m_MainHandle, m_PopHandle.IsAttached() && m_PopHandle.owner == &canvas ? &m_PopHandle : nullptr};
    const dynamic_array<int32_t>* materialLists[2] = {&m_Materials, &m_PopMaterials};
    const uint16_t dirty = m_DirtyFlags;
    const bool geometry = (dirty & kGeometry) != 0;
    auto forEach = [&](auto&& f) {
        for (int h = 0; h < 2; ++h)
        {
            CanvasElementHandle* handle = handles[h];
            // Skips a handle whose index does not fit the current element array.
            if (handle == nullptr || handle->elementIndex < 0 || size_t(handle->elementIndex) >= elements.size())
                continue;
            f(elements[size_t(handle->elementIndex)], *handle, *materialLists[h]);
        }
    };
    // Submeshes drawn: the smallest of submesh count, material count and the element limit. Three
    // submeshes with two materials give at most 2; no mesh gives 0. Both the mesh and the
    // materials step set it, since either side can change the result.
    auto drawCountOf = [&](const dynamic_array<int32_t>& materials) {
        if (m_MeshData == nullptr)
            return 0;
        return static_cast<int32_t>(std::min<size_t>(std::min<size_t>(m_MeshData->m_SubMeshes.size(), materials.size()), kMaxCanvasElementSubMeshes));
    };

    if (dirty & kElementIndex)
    {
        forEach([](CanvasElement& e, CanvasElementHandle& handle, const dynamic_array<int32_t>&) { e.elementIndex = handle.elementIndex; });
        canvas.SetDirty(kCanvasDirtyGeometry);
    }
    if (dirty & kMatrix)
    {
        Transform* transform = TransformOf(*this);
        Matrix4x4f localToWorld = transform != nullptr ? transform->GetLocalToWorldMatrix() : MathConstants::Identity4x4();
        Matrix4x4f matrix;
        // The canvas matrix is applied after local-to-world, so element bounds and matrix are
        // relative to the canvas. Without a transform, local-to-world is the identity.
        MultiplyMatrices3x4(canvas.GetCanvasMatrix(), localToWorld, matrix);
        forEach([&](CanvasElement& e, CanvasElementHandle&, const dynamic_array<int32_t>&) { e.matrix = matrix; });
        // Matrix, canvas bounds and clipping mark the canvas geometry only if kGeometry is set
        // too; the other groups mark it unconditionally.
        if (geometry)
            canvas.SetDirty(kCanvasDirtyGeometry);
    }
    if (dirty & kCull)
    {
        UpdateVertexCounts();
        forEach([&](CanvasElement& e, CanvasElementHandle&, const dynamic_array<int32_t>&) { e.cull = m_Cull ? 1 : 0; });
        canvas.SetDirty(kCanvasDirtyGeometry);
    }
    if (dirty & kMesh)
    {
        UpdateVertexCounts();
        forEach([&](CanvasElement& e, CanvasElementHandle&, const dynamic_array<int32_t>& materials) {
            // Drops the element's previous reference before the pointer is replaced.
            e.ReleaseMesh();
            e.meshData = m_MeshData;
            if (m_MeshData != nullptr)
            {
                // Each element takes a reference of its own, separate from the renderer's, so with
                // a pop element the data is counted three times here.
                m_MeshData->AddRef();
                const size_t count = std::min<size_t>(m_MeshData->m_SubMeshes.size(), kMaxCanvasElementSubMeshes);
                for (size_t i = 0; i < count; ++i)
                    e.subMeshes[i] = m_MeshData->m_SubMeshes[i];
            }
            e.drawCount = drawCountOf(materials);
        });
        canvas.SetDirty(kCanvasDirtyGeometry);
    }
    if (dirty & kLocalBounds)
    {
        forEach([&](CanvasElement& e, CanvasElementHandle&, const dynamic_array<int32_t>&) { e.localBounds = m_LocalBounds; });
        canvas.SetDirty(kCanvasDirtyGeometry);
    }
    if (dirty & kBounds)
    {
        forEach([](CanvasElement& e, CanvasElementHandle&, const dynamic_array<int32_t>&) { e.UpdateCanvasBounds(); });
        if (geometry)
            canvas.SetDirty(kCanvasDirtyGeometry);
    }
    if (dirty & kClipping)
    {
        forEach([&](CanvasElement& e, CanvasElementHandle&, const dynamic_array<int32_t>&) {
            e.clippingEnabled = m_ClippingEnabled ? 1 : 0;
            e.clipRect = m_ClipRect;
        });
        if (geometry)
            canvas.SetDirty(kCanvasDirtyGeometry);
    }
    if (dirty & kColor)
    {
        forEach([&](CanvasElement& e, CanvasElementHandle&, const dynamic_array<int32_t>&) { e.color = m_Color; });
        canvas.SetDirty(kCanvasDirtyGeometry);
    }
    if (dirty & kInheritedAlpha)
    {
        // Computed from this object's transform with the canvas's transform as the limit and 1.0
        // as the starting factor. It is refreshed on a group change or a registration, not on
        // every sync.
        const float alpha = ComputeGroupAlpha(TransformOf(*this), canvas.GetTransformPtr(), 1.0f);
        forEach([&](CanvasElement& e, CanvasElementHandle&, const dynamic_array<int32_t>&) { e.inheritedAlpha = alpha; });
        canvas.SetDirty(kCanvasDirtyGeometry);
    }
    if (dirty & kMaterials)
    {
        forEach([&](CanvasElement& e, CanvasElementHandle&, const dynamic_array<int32_t>& materials) {
            // Slots past the end of the list are set to 0, so a shortened list leaves no earlier
            // IDs behind. Textures are shared by both elements; only the materials differ.
            for (int i = 0; i < kMaxCanvasElementSubMeshes; ++i)
                e.materials[i] = size_t(i) < materials.size() ? materials[size_t(i)] : 0;
            e.drawCount = drawCountOf(materials);
            e.mainTexture = m_MainTexture;
            e.alphaTexture = m_AlphaTexture;
            e.texelSize = m_TexelSize;
            e.alphaOnlyTexture = m_AlphaOnlyTexture ? 1 : 0;
        });
        canvas.SetDirty(kCanvasDirtyGeometry);
    }
    // Cleared last and as a whole, once all groups have been copied.
    m_DirtyFlags = 0;
}

// Derives the canvas-space box, the two overlap vectors and the flat flag from localBounds and
// matrix, so both have to be current.
void CanvasElement::UpdateCanvasBounds()
{
    // An empty box is not sent through the matrix; it gets default bounds and is never flat.
    if (localBounds.IsEmpty())
    {
        canvasBounds = CanvasBounds();
        overlapLow = Vector4f(canvasBounds.min.x, canvasBounds.min.y, -canvasBounds.max.x, -canvasBounds.max.y);
        overlapHigh = Vector4f(canvasBounds.max.x, canvasBounds.max.y, -canvasBounds.min.x, -canvasBounds.min.y);
        flat = 0;
        return;
    }
    MinMaxAABB local(localBounds.min, localBounds.max);
    MinMaxAABB out;
    TransformMinMaxAABB(local, matrix, out);
    canvasBounds.min = out.m_Min;
    canvasBounds.max = out.m_Max;
    // The negated maxima let two boxes be tested with one componentwise check, low of one <= high
    // of the other. A box from (0,0) to (10,5) has low (0,0,-10,-5); one from (20,0) to (30,5) has
    // high (30,5,-20,0). As -10 <= -20 fails, they do not overlap.
    overlapLow = Vector4f(canvasBounds.min.x, canvasBounds.min.y, -canvasBounds.max.x, -canvasBounds.max.y);
    overlapHigh = Vector4f(canvasBounds.max.x, canvasBounds.max.y, -canvasBounds.min.x, -canvasBounds.min.y);
    // Flat means the box lies within 0.001 of the canvas plane on both sides: z from -0.0005 to
    // 0.0005 gives 1, z from 0 to 0.01 gives 0.
    flat = std::fabs(canvasBounds.min.z) <= 0.001f && std::fabs(canvasBounds.max.z) <= 0.001f ? 1 : 0;
}

// ---- transform changes --------------------------------------------------------------------------

void CanvasRenderer::HandleParentChanged()
{
    // Read from the handle, because SetCanvas changes m_Canvas while the element stays in the old
    // canvas until that one is rebuilt.
    Canvas* held = m_MainHandle.owner;
    Canvas* canvas = FindCanvasAbove(TransformOf(*this));
    SetCanvas(canvas);
    if (canvas != nullptr)
    {
        canvas->SetDirty(kCanvasDirtyHierarchy);
        // The former canvas has to be rebuilt as well, as it still holds the element.
        if (held != nullptr && held != canvas)
            held->SetDirty(kCanvasDirtyHierarchy);
        MarkAncestorsUpToFirstWithElements(canvas->GetParentCanvas());
        return;
    }
    // With no canvas above, the former one is marked. If there was none either, SetDirty merely
    // stores the bits, since m_Canvas is now null.
    if (held != nullptr)
        held->SetDirty(kCanvasDirtyHierarchy);
    else
        SetDirty(CanvasRendererDirty::kTransformChange);
}

// Handles the reported changes of all renderers at once. It returns without doing anything if the
// dispatcher is not the one the systems were registered with.
void CanvasRenderer::ProcessTransformChanges()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr || dispatch != g_RendererDispatch || (g_RendererTRSSystem < 0 && g_RendererParentSystem < 0 && g_RendererSiblingSystem < 0))
        return;
    const uint64_t systems = RendererSystemBit(g_RendererTRSSystem) | RendererSystemBit(g_RendererParentSystem) | RendererSystemBit(g_RendererSiblingSystem);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> bits(kMemTempAlloc);
    dispatch->GetChangedTransformsForSystems(systems, changed, bits);
    // Parent changes first, then sibling changes, then moves, as separate passes.
    for (int pass = 0; pass < 3; ++pass)
    {
        // An unregistered system gives bit 0, so its pass skips every transform.
        const uint64_t bit = RendererSystemBit(pass == 0 ? g_RendererParentSystem : pass == 1 ? g_RendererSiblingSystem : g_RendererTRSSystem);
        for (size_t n = 0; n < changed.size(); ++n)
        {
            if ((bits[n] & bit) == 0)
                continue;
            Transform* transform = changed[n].hierarchy->transformObjects[changed[n].index];
            GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
            Component* component = go != nullptr ? go->QueryComponentByType(ClassType::CanvasRenderer) : nullptr;
            if (component == nullptr)
                continue;
            CanvasRenderer& renderer = *static_cast<CanvasRenderer*>(component);
            if (pass == 0)
                renderer.HandleParentChanged();
            else if (pass == 1)
            {
                // A new sibling order changes the draw order but not the canvas, so marking the
                // owner's hierarchy is enough.
                if (renderer.m_MainHandle.owner != nullptr)
                    renderer.m_MainHandle.owner->SetDirty(kCanvasDirtyHierarchy);
            }
            else
            {
                Canvas* canvas = renderer.m_Canvas;
                // On a pixel-perfect canvas outside world space, a move is also announced as a
                // change of dimensions to the components of the object.
                if (canvas != nullptr && canvas->GetRenderMode() != kRenderModeWorldSpace && canvas->GetPixelPerfect())
                {
                    MessageData data;
                    go->SendMessageAny(kRectTransformDimensionsChange, data);
                }
                // kTransformChange, 0x813, covers matrix, canvas bounds and clipping; the local
                // bounds do not depend on the transform.
                renderer.SetDirty(CanvasRendererDirty::kTransformChange);
            }
        }
    }
}

// Switches on the move and sibling systems for this transform. The early exits leave m_Listening
// false, so a later AfterLoad tries again.
void CanvasRenderer::StartListening()
{
    Transform* transform = TransformOf(*this);
    if (transform == nullptr || g_RendererDispatch == nullptr || g_RendererDispatch != GetTransformChangeDispatch())
        return;
    // Comes before the access is fetched, because the interest is recorded in the hierarchy at the
    // transform's index.
    transform->EnsureHierarchy();
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    g_RendererDispatch->SetSystemInterested(*access.hierarchy, access.index, g_RendererTRSSystem, true);
    g_RendererDispatch->SetSystemInterested(*access.hierarchy, access.index, g_RendererSiblingSystem, true);
    m_Listening = true;
}

void CanvasRenderer::StopListening()
{
    // Cleared before the early exits, so the next AfterLoad subscribes again whatever happens
    // below.
    m_Listening = false;
    Transform* transform = TransformOf(*this);
    if (transform == nullptr || g_RendererDispatch == nullptr || g_RendererDispatch != GetTransformChangeDispatch())
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    g_RendererDispatch->SetSystemInterested(*access.hierarchy, access.index, g_RendererTRSSystem, false);
    g_RendererDispatch->SetSystemInterested(*access.hierarchy, access.index, g_RendererSiblingSystem, false);
}

// ---- lifecycle ----------------------------------------------------------------------------------

void CanvasRenderer::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    GameObject* go = GetGameObject();
    if (go == nullptr || !go->IsActive())
        return;
    // Subscribes once per activation; later calls while listening skip this.
    if (!m_Listening)
    {
        StartListening();
        SetDirty(CanvasRendererDirty::kLoad);
    }
    // Runs only while no canvas holds the main element and the low bit of mode is clear. Marking
    // the canvas hierarchy is what leads to the registration.
    if ((mode & 1) == 0 && !m_MainHandle.IsAttached())
    {
        Canvas* canvas = FindCanvasAbove(TransformOf(*this));
        SetCanvas(canvas);
        MarkAncestorsUpToFirstWithElements(canvas);
    }
}

// An attached renderer asks its canvas for a hierarchy update; a detached one has nothing to mark.
void CanvasRenderer::CheckConsistency()
{
    Component::CheckConsistency();
    if (m_MainHandle.IsAttached())
        m_MainHandle.owner->SetDirty(kCanvasDirtyHierarchy);
}

void CanvasRenderer::Deactivate(int deactivationMode)
{
    Component::Deactivate(deactivationMode);
    if (!m_Listening)
        return;
    Transform* transform = TransformOf(*this);
    // Pending marks are applied now, because this transform is unsubscribed right afterwards. They
    // are read straight from the hierarchy, for this transform alone, instead of through the
    // dispatcher.
    if (deactivationMode == 0 && transform != nullptr && g_RendererDispatch != nullptr && g_RendererDispatch == GetTransformChangeDispatch())
    {
        const TransformAccess access = transform->GetTransformAccess();
        if (access.hierarchy != nullptr)
        {
            const uint64_t changed = access.hierarchy->changedSystems[access.index];
            if (changed & RendererSystemBit(g_RendererParentSystem))
                HandleParentChanged();
            // With both marks set the handler runs twice; the second run finds the canvas already
            // set, so it only repeats the dirty marks.
            if (changed & RendererSystemBit(g_RendererSiblingSystem))
                HandleParentChanged();
            if (changed & RendererSystemBit(g_RendererTRSSystem))
                SetDirty(CanvasRendererDirty::kTransformChange);
        }
    }
    StopListening();
}

// Forgets the canvas but leaves the handles attached. CleanupOnMainThread still reaches the
// elements through the owners stored there.
void CanvasRenderer::WillDestroyComponent()
{
    Component::WillDestroyComponent();
    DetachFromCanvas(true);
}

// Takes one element out of use without removing it. Array positions are kept so that the indices
// in other renderers' handles remain valid until the rebuild. A handle without an owner is
// skipped.
void CanvasRenderer::DetachHandle(CanvasElementHandle& handle)
{
    Canvas* canvas = handle.owner;
    if (canvas == nullptr)
        return;
    dynamic_array<CanvasElement>& elements = canvas->GetElements();
    if (handle.elementIndex >= 0 && size_t(handle.elementIndex) < elements.size())
        elements[size_t(handle.elementIndex)].ReleaseMesh();
    dynamic_array<CanvasElementHandle*>& handles = canvas->GetHandles();
    // The pointer check makes sure that a slot now used by another handle is not cleared.
    if (handle.handleIndex >= 0 && size_t(handle.handleIndex) < handles.size() && handles[size_t(handle.handleIndex)] == &handle)
        handles[size_t(handle.handleIndex)] = nullptr;
    canvas->SetDirty(kCanvasDirtyGeometry | kCanvasDirtyHierarchy);
    handle.Detach();
}

void CanvasRenderer::CleanupOnMainThread()
{
    // The jobs of the canvases that hold the elements may still read them (also when the
    // renderer already forgot its canvas on the way to destruction).
    if (m_MainHandle.IsAttached())
        m_MainHandle.owner->SyncBatchFence();
    if (m_PopHandle.IsAttached() && m_PopHandle.owner != m_MainHandle.owner)
        m_PopHandle.owner->SyncBatchFence();
    // Only after the waits above, since this releases mesh data held by the elements.
    DetachHandle(m_MainHandle);
    DetachHandle(m_PopHandle);
    // Drops the renderer's own mesh reference. Its SetDirty calls may queue the renderer again if
    // a canvas is still set, so DetachFromCanvas has to follow.
    Clear();
    DetachFromCanvas(true);
    Component::CleanupOnMainThread();
}

namespace
{
void OnRendererHierarchyChanged(Object* receiver, int, MessageData&)
{
    CanvasRenderer& renderer = *static_cast<CanvasRenderer*>(receiver);
    // Pending parent changes come first, because they can alter the canvas read on the next line.
    CanvasRenderer::ProcessTransformChanges();
    Canvas* canvas = renderer.GetCanvas();
    for (Canvas* c = canvas; c != nullptr; c = c->GetParentCanvas())
    {
        c->SetDirty(kCanvasDirtyHierarchy);
        if (!c->GetElements().empty())
            break;
    }
    // The canvas may be going away: the renderer keeps no pointer to it until it is registered again.
    renderer.DetachFromCanvas(true);
}
} // namespace

// Only the base class data is transferred. Mesh, materials, colour and the other drawing state are
// not stored and have to be set again after loading.
template <class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(CanvasRenderer)
} // namespace UI
