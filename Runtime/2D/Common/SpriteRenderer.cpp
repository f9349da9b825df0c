/*
 * Keeps a sprite reference, its display settings and a drawable mesh in step, and hands the result
 * to the render queue as nodes. Setters, loading and sprite notifications funnel into
 * UpdateSpriteData, which for sliced and tiled modes generates a mesh into render data owned by
 * the renderer and guarded by m_GeometryFence; simple mode draws the sprite's shared mesh.
 * m_CachedSprite is the resolved form of m_Sprite and has to be refreshed before geometry or
 * bounds are computed from it. At draw time PrepareRenderData makes buffers ready and
 * AddAsRenderNode passes a mesh reference to the node. Class-wide state (transform handler,
 * animation binding, render-node callbacks, mask stencil states) is set up in InitializeClass and
 * follows device events.
 */
#include "Runtime/2D/Common/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/2D/Common/SpriteRenderNodes.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

// Sent by SendTilingPropertyChange after the geometry or bounds were refreshed; its data points to
// a SpriteTilingProperty.
MessageIdentifier kSpriteTilingPropertyChange("OnSpriteTilingPropertyChange");

namespace SpriteRendererDetail
{
// Shared by all renderers and refilled by UpdateMaterialProperties before it writes a property
// sheet.
FastPropertyName g_MainTex;
FastPropertyName g_MainTexTexelSize;
FastPropertyName g_MaskInteractionEnabled;

// Looked up on each use: the names' registry may have been made again since.
void InitPropertyNames()
{
    g_MainTex.Init("_MainTex");
    g_MainTexTexelSize.Init("_MainTex_TexelSize");
    g_MaskInteractionEnabled.Init("_MaskInteractionEnabled");
}

// The mask stencil states of one device: made when the device is created (or on first use
// with a device that did not announce itself), forgotten before it goes.
struct MaskStencilTable
{
    // Compared with the current device in GetMaskStencilState; a mismatch means the states belong
    // to another device and the table is rebuilt.
    GfxDevice* device = nullptr;
    // Indexed by mask interaction. A null entry that is asked for also triggers a rebuild.
    const DeviceStencilState* states[kSpriteMaskInteractionCount] = {};
};
MaskStencilTable g_MaskStates;

// The sprite's natural size: a rect of 200 by 100 pixels at 100 pixels per unit gives (2, 1).
Vector2f SpriteSizeInUnits(const Sprite& sprite)
{
    const float ppu = sprite.GetPixelsToUnits();
    return Vector2f(sprite.GetRect().width / ppu, sprite.GetRect().height / ppu);
}

// Resolves the id as a plain Object and checks the type before the cast, so an id that names some
// other kind of object yields null just as 0 does.
Sprite* ResolveSprite(int32_t id)
{
    if (id == 0)
        return nullptr;
    Object* object = PPtr<Object>(id).Dereference();
    return object != nullptr && object->IsDerivedFrom(&ClassType::Sprite) ? static_cast<Sprite*>(object) : nullptr;
}

// The modes that draw generated geometry from m_OwnRenderData; any other value is treated as
// simple.
bool IsSlicedOrTiled(int32_t mode)
{
    return mode == kSpriteDrawModeSliced || mode == kSpriteDrawModeTiled;
}

// The mesh a node can draw: one submesh, vertices and indices.
bool IsDrawableMesh(const SharedMeshData& mesh)
{
    return mesh.m_SubMeshes.size() == 1 && mesh.GetVertexCount() != 0 && mesh.GetIndexCount() != 0;
}

// Registration is what lets ReleaseGraphicsResources reach the buffers of every renderer's own
// data without walking the renderers.
SpriteRenderData* MakeOwnRenderData(MemLabelId label)
{
    SpriteRenderData* rd = ONDREL_NEW(SpriteRenderData, label)();
    GetNineSliceRenderDataRegistry().Add(rd);
    return rd;
}

// Unregisters before deleting, as the registry is walked through its pointers. The caller's
// pointer is nulled and null is accepted, so the main-thread clean-up and the destructor can both
// call this.
void DestroyOwnRenderData(SpriteRenderData*& rd, MemLabelId label)
{
    if (rd == nullptr)
        return;
    GetNineSliceRenderDataRegistry().Remove(rd);
    ONDREL_DELETE(rd, label);
    rd = nullptr;
}

// The transform handler's job data: the table's header and the renderer of a single update.
using SpriteRendererTransformJobData = SingleRendererTransformJobData<SpriteRenderer>;

// Recomputes world matrix, transform type and world bounds from the Transform. With null job data
// it still updates the renderer, but uses frame -1 and leaves the scene's bounds array alone.
void UpdateRendererTransform(SpriteRenderer& renderer, const SpriteRendererTransformJobData* data)
{
    Transform* transform = renderer.GetTransformForRendering();
    if (transform == nullptr)
        return;
    RendererTransformInfo& info = renderer.GetTransformInfoInternal();
    Matrix4x4f world;
    transform->GetLocalToWorldMatrix(world);
    // Sprites draw both faces: the odd-negative-scale flag would only flip the cull mode.
    info.transformType = transform->GetWorldTransformType() & ~4u;
    const int32_t frame = data != nullptr ? data->header.frame : -1;
    // The previous matrix moves on once per frame. If the stored frame is 6, the first update in
    // frame 7 saves frame 6's matrix; a second update in frame 7 skips this and keeps it. A stored
    // -1 means no history, so previous equals current and no motion appears.
    if (renderer.GetTransformFrame() != frame)
    {
        info.prevWorldMatrix = renderer.GetTransformFrame() == -1 ? world : info.worldMatrix;
        renderer.SetTransformFrame(frame);
    }
    info.worldMatrix = world;
    TransformAABB(info.localBounds, world, info.worldBounds);
    const int32_t handle = renderer.GetSceneHandle();
    // The scene keeps its own bounds array indexed by scene handle; a negative handle has no slot
    // in it.
    if (data != nullptr && data->header.sceneBounds != nullptr && handle >= 0)
        data->header.sceneBounds[handle] = info.worldBounds;
}

// Lets clips swap the sprite: one object-reference attribute, "m_Sprite".
class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
    // The binding offers no float attribute, so the float accessors are inert.
    float ReadFloat(const BoundProperty&) const override { return 0.0f; }
    void WriteFloat(const BoundProperty&, float) const override {}
    void WriteReference(const BoundProperty& bound, int32_t instanceID) const override
    {
        // Goes through SetSpriteID so that an unchanged id costs nothing and a new one refreshes
        // material properties, geometry and bounds.
        if (bound.targetObject != nullptr)
            static_cast<SpriteRenderer*>(bound.targetObject)->SetSpriteID(instanceID);
    }
    int32_t ReadReference(const BoundProperty& bound) const override
    {
        return bound.targetObject != nullptr ? static_cast<SpriteRenderer*>(bound.targetObject)->GetSpriteID() : 0;
    }
    bool ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const override
    {
        if (!isObjectReference || attribute != core::string("m_Sprite"))
            return false;
        // With a single attribute there is nothing to tell apart, so the read and write methods
        // never look at this number.
        binding.attribute = 0;
        return true;
    }
    const TypeRecord* BindTarget(Object*, const GenericBinding&, BoundProperty& bound) const override
    {
        bound.targetWord = 0;
        return &ClassType::Sprite;
    }
    ~SpriteRendererAnimationBinding() = default;
};
constexpr int kSpriteRendererAnimationBindingType = 22;
SpriteRendererAnimationBinding* g_AnimationBinding = nullptr;

// Event 0 builds the mask states for the device; event 1 drops them together with the GPU buffers
// of the generated meshes. Other events are ignored.
void OnGfxDeviceEvent(int event)
{
    if (event == 0)
        SpriteRenderer::CreateMaskStencilStates();
    else if (event == 1)
        SpriteRenderer::ReleaseGraphicsResources();
}

// The initialiser is run for its side effect, attaching the create, initialise and clean-up
// functions and the object size to the class type.
const bool kSpriteRendererAttached = AttachClassImplementation(ClassType::SpriteRenderer,
    ClassImplementation{&SpriteRenderer::Produce, static_cast<int32_t>(sizeof(SpriteRenderer)), &SpriteRenderer::InitializeClass, nullptr,
        &SpriteRenderer::CleanupClass});
} // namespace SpriteRendererDetail

// Fills the description for one interaction; an out-of-range value returns false and leaves the
// caller's description untouched.
bool GetSpriteMaskStencilDescription(int maskInteraction, GfxStencilState& description)
{
    if (maskInteraction < 0 || maskInteraction >= kSpriteMaskInteractionCount)
        return false;
    // 8 always, 4 less or equal, 5 greater; no operation writes the stencil buffer.
    static constexpr uint8_t kCompare[kSpriteMaskInteractionCount] = {8, 4, 5};
    description = GfxStencilState();
    // Without mask interaction the stencil test is off altogether, so its compare value has no
    // effect.
    description.stencilEnable = maskInteraction == kSpriteMaskInteractionNone ? 0 : 1;
    description.readMask = 0xFF;
    description.writeMask = maskInteraction == kSpriteMaskInteractionNone ? 0xFF : 0;
    // Front and back get the same test because a sprite is visible from both sides, for example
    // when flipped by a negative scale.
    description.functionFront = description.functionBack = kCompare[maskInteraction];
    description.passFront = description.failFront = description.zFailFront = 0;
    description.passBack = description.failBack = description.zFailBack = 0;
    return true;
}

// Returns null without a device as well as for an out-of-range interaction.
const DeviceStencilState* CreateSpriteMaskStencilState(int maskInteraction)
{
    GfxStencilState description;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !GetSpriteMaskStencilDescription(maskInteraction, description))
        return nullptr;
    return device->CreateStencilState(description);
}

SpriteRenderer::SpriteRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, kRendererSprite, mode), m_SpriteUserNode(this)
{
    SetCastShadows(0);
    SetReceiveShadows(false);
    // Made even though the renderer starts in simple mode, so a later switch to sliced or tiled
    // finds it ready. It becomes null in CleanupOnMainThread, hence the null checks elsewhere.
    m_OwnRenderData = SpriteRendererDetail::MakeOwnRenderData(label);
}

SpriteRenderer::~SpriteRenderer()
{
    // The node is a member of this object, so it has to leave the sprite's user list before the
    // memory goes.
    m_SpriteUserNode.RemoveFromList();
    // Normally gone with the main-thread clean-up; a renderer that never had one still frees it.
    SpriteRendererDetail::DestroyOwnRenderData(m_OwnRenderData, GetMemoryLabel());
}

const TypeRecord* SpriteRenderer::GetType() const
{
    return &ClassType::SpriteRenderer;
}

Object* SpriteRenderer::Produce(MemLabelId label, ObjectCreationMode mode)
{
    return ONDREL_NEW(SpriteRenderer, label)(label, mode);
}

void SpriteRenderer::InitializeClass()
{
    using namespace SpriteRendererDetail;
    RegisterRendererTransformHandler(kRendererSprite, &SpriteRenderer::OnTransformChanged, &SpriteRendererTransformJobData::Create,
        &SpriteRendererTransformJobData::CreateSingle, &DefaultFreeRendererJobData);
    EngineCallbackLists::Get().gfxDeviceEvent.Register(&OnGfxDeviceEvent);
    // Without an animation module the renderer works as usual, but clips get no sprite binding.
    if (IAnimation* animation = GetIAnimation())
    {
        g_AnimationBinding = ONDREL_NEW(SpriteRendererAnimationBinding, kMemAnimation)();
        animation->RegisterAnimationBinding(&ClassType::SpriteRenderer, kSpriteRendererAnimationBindingType, g_AnimationBinding);
    }
    RegisterSpriteRenderNodeCallbacks();
}

void SpriteRenderer::CleanupClass()
{
    using namespace SpriteRendererDetail;
    UnregisterSpriteRenderNodeCallbacks();
    // The handler table may already be gone at shutdown.
    if (RendererTransformHandlers* table = GetRendererTransformHandlers())
        table->UnregisterRendererTransformHandler(kRendererSprite);
    EngineCallbackLists::Get().gfxDeviceEvent.Unregister(&OnGfxDeviceEvent);
    if (g_AnimationBinding != nullptr)
    {
        ONDREL_DELETE(g_AnimationBinding, kMemAnimation);
        g_AnimationBinding = nullptr;
    }
    g_MaskStates = MaskStencilTable();
}

void SpriteRenderer::CleanupOnMainThread()
{
    m_SpriteUserNode.RemoveFromList();
    m_CachedSprite = nullptr;
    Renderer::CleanupOnMainThread();
    // No wait is needed before the render data goes: a job still writing the mesh holds its own
    // reference to it.
    ClearFenceWithoutSync(m_GeometryFence);
    SpriteRendererDetail::DestroyOwnRenderData(m_OwnRenderData, GetMemoryLabel());
}

void SpriteRenderer::Reset()
{
    Renderer::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
    m_DrawMode = kSpriteDrawModeSimple;
    m_AdaptiveModeThreshold = 0.5f;
    m_SpriteTileMode = kSpriteTileModeContinuous;
    // Kept equal to m_DrawMode so that AfterLoad sees a mode change only if the loaded data brings
    // a different mode.
    m_LastDrawMode = kSpriteDrawModeSimple;
    m_MaskInteraction = kSpriteMaskInteractionNone;
}

// Gives a freshly reset component one default sprite material, simple mode and the sprite's
// natural size.
void SpriteRenderer::ResetFromSiblings()
{
    Renderer::ResetFromSiblings();
    SetMaterialCount(1);
    GraphicsSettings* settings = GetGraphicsSettings();
    SetMaterial(settings != nullptr ? settings->GetSpritesDefaultMaterial(false) : 0, 0);
    if (m_DrawMode != kSpriteDrawModeSimple)
    {
        m_DrawMode = kSpriteDrawModeSimple;
        // Passing true rescales the transform so that the sprite covers the same area once it is
        // back in simple mode.
        UpdateSpriteData(true);
    }
    // Comes after the mode change, so the size stored for later sliced or tiled use is the
    // sprite's natural one.
    if (m_CachedSprite != nullptr)
        m_Size = SpriteRendererDetail::SpriteSizeInUnits(*m_CachedSprite);
}

// Loading writes the fields directly, past the setters, so everything derived from them is rebuilt
// here.
void SpriteRenderer::AfterLoad(int mode)
{
    Renderer::AfterLoad(mode);
    UpdateMaterialProperties();
    UpdateCachedSprite(true);
    bool drawModeChanged = false;
    if ((mode & 0x7) == 0)
    {
        // A cleared flag in the data means that no usable sprite was there before, so m_Size holds
        // no chosen value and takes the natural size.
        if (!m_WasSpriteAssigned && m_CachedSprite != nullptr)
            m_Size = SpriteRendererDetail::SpriteSizeInUnits(*m_CachedSprite);
        // SetDrawMode was bypassed, so comparing with the last applied mode is the way to notice
        // that the transform needs rescaling.
        drawModeChanged = m_LastDrawMode != m_DrawMode;
    }
    m_LastDrawMode = m_DrawMode;
    // Waits whatever the loaded mode is; UpdateSpriteData itself waits only in sliced and tiled
    // modes.
    SyncFence(m_GeometryFence);
    UpdateSpriteData(drawModeChanged);
}

// Drops the raw pointer before it can dangle. The id in m_Sprite stays, and GetRenderDataNoWait
// returns null until UpdateCachedSprite finds a sprite again.
void SpriteRenderer::OnSpriteDestroyed()
{
    m_CachedSprite = nullptr;
}

// The cached sprite has to be refreshed before UpdateSpriteData, which works from m_CachedSprite
// alone.
void SpriteRenderer::OnSpriteRenderDataChanged()
{
    UpdateMaterialProperties();
    UpdateCachedSprite(true);
    UpdateSpriteData(false);
}

// Resolves the stored id on each call, so the result can differ from m_CachedSprite until
// UpdateCachedSprite runs.
Sprite* SpriteRenderer::GetSprite() const
{
    return SpriteRendererDetail::ResolveSprite(m_Sprite.GetInstanceID());
}

void SpriteRenderer::SetSprite(Sprite* sprite)
{
    SetSpriteID(sprite != nullptr ? sprite->GetInstanceID() : 0);
}

void SpriteRenderer::SetSpriteID(int32_t instanceID)
{
    if (instanceID == m_Sprite.GetInstanceID())
        return;
    Sprite* next = SpriteRendererDetail::ResolveSprite(instanceID);
    // The size is taken over only when going from no sprite to one. Assigning a 2 by 1 unit sprite
    // to an empty renderer sets (2, 1); swapping in another sprite keeps it. The test must precede
    // the assignment below, since GetSprite reads m_Sprite.
    if (GetSprite() == nullptr && next != nullptr)
        m_Size = SpriteRendererDetail::SpriteSizeInUnits(*next);
    m_Sprite = PPtr<Sprite>(instanceID);
    OnSpriteRenderDataChanged();
}

// Affects the property sheet alone; mesh and bounds do not depend on masking.
void SpriteRenderer::SetMaskInteraction(int32_t interaction)
{
    m_MaskInteraction = interaction;
    UpdateMaterialProperties();
}

void SpriteRenderer::SetDrawMode(int32_t mode)
{
    if (mode == m_DrawMode)
        return;
    m_DrawMode = mode;
    // Recording the mode here stops a later AfterLoad from taking it for a new change and
    // rescaling the transform again.
    m_LastDrawMode = mode;
    UpdateSpriteData(true);
}

// Passes false, as a new size is meant to be seen and must not be cancelled out by a scale
// correction.
void SpriteRenderer::SetSize(const Vector2f& size)
{
    m_Size = size;
    UpdateSpriteData(false);
}

void SpriteRenderer::SetSpriteTileMode(int32_t mode)
{
    m_SpriteTileMode = mode;
    UpdateSpriteData(false);
}

void SpriteRenderer::SetAdaptiveModeThreshold(float threshold)
{
    m_AdaptiveModeThreshold = threshold;
    UpdateSpriteData(false);
}

// Does nothing if the id still resolves to the same sprite; bounds are then left to
// UpdateSpriteData.
void SpriteRenderer::UpdateCachedSprite(bool withBounds)
{
    Sprite* sprite = GetSprite();
    if (sprite == m_CachedSprite)
        return;
    // The renderer has one user node, so it must leave the old sprite's list before it joins the
    // new one's.
    m_SpriteUserNode.RemoveFromList();
    m_CachedSprite = sprite;
    if (withBounds)
    {
        // Computed after m_CachedSprite is set, because GetSpriteBounds reads it; without a sprite
        // the bounds collapse to zero.
        m_TransformInfo.localBounds = GetSpriteBounds(m_DrawMode);
        MarkTransformChanged();
    }
    if (sprite != nullptr)
        sprite->AddUser(m_SpriteUserNode);
}

// Starts over with empty render data rather than waiting for a running generation to finish.
void SpriteRenderer::ReplaceOwnRenderData()
{
    // A job still writing the old mesh holds its own reference to it.
    ClearFenceWithoutSync(m_GeometryFence);
    SpriteRendererDetail::DestroyOwnRenderData(m_OwnRenderData, GetMemoryLabel());
    m_OwnRenderData = SpriteRendererDetail::MakeOwnRenderData(GetMemoryLabel());
}

// Rebuilds whatever depends on sprite, mode, size or tiling. The argument asks for the transform
// to be rescaled so that a mode change keeps the visible size.
void SpriteRenderer::UpdateSpriteData(bool drawModeChanged)
{
    using namespace SpriteRendererDetail;
    Sprite* sprite = m_CachedSprite;
    if (sprite == nullptr || sprite->GetRenderData().GetUsableTexture() == nullptr)
    {
        // This flag is serialized: a renderer saved without a usable sprite takes the natural size
        // once it is loaded with one.
        m_WasSpriteAssigned = false;
        const SharedMeshData* mesh = m_OwnRenderData != nullptr ? m_OwnRenderData->GetSharedMeshData() : nullptr;
        // Replaced only if it holds vertices, so repeated updates without a sprite do not allocate
        // each time.
        if (mesh != nullptr && mesh->GetVertexCount() != 0)
            ReplaceOwnRenderData();
        return;
    }
    m_WasSpriteAssigned = true;
    // Must run before localBounds is overwritten below: the old bounds are its record of the
    // former size.
    if (drawModeChanged)
        KeepSizeOnDrawModeChange();
    if (IsSlicedOrTiled(m_DrawMode) && m_OwnRenderData != nullptr)
    {
        // The previous generation must be done before its mesh is copied or rewritten.
        SyncFence(m_GeometryFence);
        const SpriteRenderData& source = sprite->GetRenderData();
        m_OwnRenderData->texture = source.texture;
        m_OwnRenderData->alphaTexture = source.alphaTexture;
        // Render nodes hold references to the mesh they draw, so a unique one is requested before
        // new vertices are written.
        SharedMeshData* mesh = m_OwnRenderData->AcquireUniqueSharedMeshData();
        // Takes the fence along, so the mesh may still be in the making after this returns.
        // Readers wait with SyncFence or test IsFenceDone first.
        GenerateSlicedOrTiledSpriteMesh(m_GeometryFence, mesh, m_Size, m_DrawMode, m_SpriteTileMode == kSpriteTileModeAdaptive, *sprite,
            m_AdaptiveModeThreshold);
        // The old buffers hold the previous geometry; PrepareRenderData uploads the new one.
        m_OwnRenderData->ReleaseGPUBuffers();
        // The generation wrote the texture coordinates: only the upload is due.
        m_OwnRenderData->MarkTexCoordsCurrent();
    }
    m_TransformInfo.localBounds = GetSpriteBounds(m_DrawMode);
    MarkTransformChanged();
    SendTilingPropertyChange();
}

// Local bounds for the given mode, flips included. Simple mode asks the sprite; the others derive
// a box from m_Size and pivot, so no mesh, and no wait for one, is needed.
AABB SpriteRenderer::GetSpriteBounds(int drawMode) const
{
    const Sprite* sprite = m_CachedSprite;
    if (sprite == nullptr)
        return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    if (!SpriteRendererDetail::IsSlicedOrTiled(drawMode))
        return sprite->GetBounds(Vector2f(0.0f, 0.0f), m_FlipX, m_FlipY);
    const Vector2f& pivot = sprite->GetPivot();
    const float sx = m_FlipX ? -1.0f : 1.0f;
    const float sy = m_FlipY ? -1.0f : 1.0f;
    // Size 4 and pivot 0.25 give x0 = -1 and x1 = 3. With flipX they become 1 and -3, which is why
    // min and max are taken below: the box then runs from -3 to 1.
    const float x0 = -sx * pivot.x * m_Size.x, x1 = sx * (1.0f - pivot.x) * m_Size.x;
    const float y0 = -sy * pivot.y * m_Size.y, y1 = sy * (1.0f - pivot.y) * m_Size.y;
    const Vector3f minimum(std::min(x0, x1), std::min(y0, y1), -0.1f);
    const Vector3f maximum(std::max(x0, x1), std::max(y0, y1), 0.1f);
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

// Scales the transform by old extent over new extent per axis. An x extent going from 1 to 2 at
// scale 1 gives scale 0.5, so the sprite looks as wide as before. All-zero old bounds mean there
// is no size to keep.
void SpriteRenderer::KeepSizeOnDrawModeChange()
{
    const Vector3f e = m_TransformInfo.localBounds.m_Extent;
    if (m_CachedSprite == nullptr || (e.x == 0.0f && e.y == 0.0f && e.z == 0.0f))
        return;
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return;
    const Vector3f E = GetSpriteBounds(m_DrawMode).m_Extent;
    const Vector3f s = transform->GetLocalScale();
    // An axis the new mode gives no extent keeps its scale: dividing by it would make it infinite.
    const float x = E.x != 0.0f ? s.x * e.x / E.x : s.x;
    const float y = E.y != 0.0f ? s.y * e.y / E.y : s.y;
    transform->SetLocalScale(Vector3f(x, y, s.z));
}

SpriteTilingProperty SpriteRenderer::MakeTilingProperty() const
{
    SpriteTilingProperty property;
    // Set before the sprite check, so the mode is valid even when the remaining fields keep their
    // defaults.
    property.drawMode = m_DrawMode;
    const Sprite* sprite = m_CachedSprite;
    if (sprite == nullptr)
        return property;
    const float ppu = sprite->GetPixelsToUnits();
    const Vector4f& border = sprite->GetBorder();
    // Borders are stored in pixels; the message carries them in units, like the two sizes.
    property.border = Vector4f(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu);
    property.pivot = sprite->GetPivot();
    property.oldSize = SpriteRendererDetail::SpriteSizeInUnits(*sprite);
    property.newSize = m_Size;
    property.adaptive = m_SpriteTileMode == kSpriteTileModeAdaptive;
    property.adaptiveThreshold = m_AdaptiveModeThreshold;
    return property;
}

// Simple mode is announced too, so receivers learn that slicing or tiling has ended.
void SpriteRenderer::SendTilingPropertyChange()
{
    if (SpriteRendererDetail::IsSlicedOrTiled(m_DrawMode) && m_CachedSprite == nullptr)
        return;
    SpriteTilingProperty property = MakeTilingProperty();
    MessageData data;
    // Points to a local, so a receiver must copy whatever it wants to keep beyond the call.
    data.pointerValue = &property;
    SendMessageAny(kSpriteTilingPropertyChange, data);
}

void SpriteRenderer::UpdateMaterialProperties()
{
    using namespace SpriteRendererDetail;
    // Uses the resolved id and not m_CachedSprite, because callers run this before
    // UpdateCachedSprite. Without a sprite the sheet keeps its former values.
    const Sprite* sprite = GetSprite();
    if (sprite == nullptr)
        return;
    InitPropertyNames();
    ShaderPropertySheet& sheet = GetCustomProperties();
    sheet.Reserve(3);
    const Texture* texture = sprite->GetRenderData().texture.Dereference();
    Vector4f texelSize(0.0f, 0.0f, 0.0f, 0.0f);
    TextureID id;
    if (texture != nullptr)
    {
        const Vector2f texel = texture->GetTexelSize();
        // The usual layout for this shader property: texel size in x and y, texture dimensions in
        // z and w.
        texelSize = Vector4f(texel.x, texel.y, float(texture->GetDataWidth()), float(texture->GetDataHeight()));
        id = texture->GetTextureID();
    }
    // Written even without a texture, with a default id and zero texel size, so the previous
    // sprite's texture does not linger in the sheet.
    sheet.SetTextureID(g_MainTex, id, 2, 0);
    sheet.SetVector(g_MainTexTexelSize, texelSize, 0);
    sheet.SetFloat(g_MaskInteractionEnabled, m_MaskInteraction != kSpriteMaskInteractionNone ? 1.0f : 0.0f, 0);
    // Has to follow the last write, so that the hash covers the values just set.
    sheet.ComputeHash();
}

// For callers that read the mesh: waits for a running generation first.
SpriteRenderData* SpriteRenderer::GetRenderData()
{
    if (SpriteRendererDetail::IsSlicedOrTiled(m_DrawMode))
        SyncFence(m_GeometryFence);
    return GetRenderDataNoWait();
}

// Does not wait, yet inspects the mesh a generation may be writing; callers must know that the
// fence is done.
SpriteRenderData* SpriteRenderer::GetRenderDataNoWait()
{
    if (m_CachedSprite == nullptr)
        return nullptr;
    if (SpriteRendererDetail::IsSlicedOrTiled(m_DrawMode) && m_OwnRenderData != nullptr)
    {
        const SharedMeshData* mesh = m_OwnRenderData->GetSharedMeshData();
        // A generation that produced no indices falls through to the sprite's own mesh.
        if (mesh != nullptr && mesh->m_SubMeshes.size() == 1 && mesh->GetIndexCount() != 0)
            return m_OwnRenderData;
    }
    return &m_CachedSprite->GetRenderData();
}

// On the main thread it waits and uploads what is due. With `threaded` set it changes nothing and
// merely reports whether all is ready; false leaves the renderer to the main thread.
bool SpriteRenderer::PrepareRenderData(bool threaded)
{
    Sprite* sprite = m_CachedSprite;
    const bool own = SpriteRendererDetail::IsSlicedOrTiled(m_DrawMode) && m_OwnRenderData != nullptr;
    if (threaded)
    {
        if (sprite == nullptr)
            return false;
        if (!own)
            return sprite->IsRenderDataReady();
        // All must hold: buffers exist, neither mesh changes nor an upload are pending, and no job
        // is still writing the vertices.
        return m_OwnRenderData->GetMeshBuffers() != nullptr && !m_OwnRenderData->IsMeshDirty() && !m_OwnRenderData->IsUploadDirty() &&
            IsFenceDone(m_GeometryFence);
    }
    // With no sprite there is nothing to prepare, which counts as success here.
    if (sprite == nullptr)
        return true;
    if (own)
    {
        // The upload reads the vertices, so the generation has to be finished first.
        SyncFence(m_GeometryFence);
        m_OwnRenderData->UploadToGPU();
        // A generation without indices draws the sprite's own mesh: that one must be ready too.
        const SharedMeshData* mesh = m_OwnRenderData->GetSharedMeshData();
        if (mesh == nullptr || mesh->m_SubMeshes.size() != 1 || mesh->GetIndexCount() == 0)
            sprite->PrepareRenderData(true);
        return true;
    }
    return sprite->PrepareRenderData(true);
}

// Returns the node's index, or -1 if nothing is queued. The mesh reference acquired here is
// released on each later failure and handed to the node on success.
int SpriteRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    using namespace SpriteRendererDetail;
    if (GetMaterialCount() > 1)
    {
        GameObject* go = GetGameObject();
        WarningStringObject(Format("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the "
                                   "SpriteRenderer's material list.",
                                go != nullptr ? go->GetName() : ""),
            GetInstanceID());
        return -1;
    }
    SpriteRenderData* rd = GetRenderData();
    if (rd == nullptr)
        return -1;
    SharedMeshData* mesh = rd->AcquireSharedMeshData();
    if (mesh == nullptr)
        return -1;
    // Checked before a node is allocated, so an empty mesh never leaves a half-filled node in the
    // queue.
    if (!IsDrawableMesh(*mesh))
    {
        mesh->Release();
        return -1;
    }
    const int index = BaseRenderer::AddAsRenderNode(queue, context);
    if (index == -1)
    {
        mesh->Release();
        return -1;
    }
    // The node's sprite data comes from the context's page buffer if it supplies one, otherwise
    // from the queue's own.
    LinearBlockBuffer& pageBuffer = context.materialPageBuffer != nullptr ? *context.materialPageBuffer : queue.GetLinearBuffer();
    CompleteSpriteRenderNode(queue.GetNode(size_t(index)), pageBuffer, *this, *rd, mesh);
    return index;
}

// Serves two kinds of job: `single` names one renderer to update, otherwise the changed transforms
// are walked for their sprite renderers.
void SpriteRenderer::OnTransformChanged(void* jobData, unsigned, const TransformAccess* transforms, const uint64_t*, uint32_t count)
{
    using namespace SpriteRendererDetail;
    const SpriteRendererTransformJobData* data = static_cast<const SpriteRendererTransformJobData*>(jobData);
    if (data != nullptr && data->single != nullptr)
    {
        UpdateRendererTransform(*data->single, data);
        return;
    }
    ForEachChangedRendererComponent(transforms, count, ClassType::SpriteRenderer, [](Component& renderer, const void* jobData) {
        UpdateRendererTransform(static_cast<SpriteRenderer&>(renderer), static_cast<const SpriteRendererTransformJobData*>(jobData));
    }, data);
}

void SpriteRenderer::CreateMaskStencilStates()
{
    using namespace SpriteRendererDetail;
    // Cleared first, so that without a device no state of the former one remains reachable.
    g_MaskStates = MaskStencilTable();
    g_MaskStates.device = GetGfxDevice();
    if (g_MaskStates.device == nullptr)
        return;
    for (int i = 0; i < kSpriteMaskInteractionCount; ++i)
        g_MaskStates.states[i] = CreateSpriteMaskStencilState(i);
}

// Null means that no mask state applies: no interaction, an out-of-range value, or a state that
// could not be made. In the last case the next call tries again.
const DeviceStencilState* SpriteRenderer::GetMaskStencilState(int maskInteraction)
{
    using namespace SpriteRendererDetail;
    if (maskInteraction <= kSpriteMaskInteractionNone || maskInteraction >= kSpriteMaskInteractionCount)
        return nullptr;
    if (g_MaskStates.device != GetGfxDevice() || g_MaskStates.states[maskInteraction] == nullptr)
        CreateMaskStencilStates();
    return g_MaskStates.states[maskInteraction];
}

// Frees the device buffers of every registered render data and forgets the mask states; the render
// data objects themselves stay registered.
void SpriteRenderer::ReleaseGraphicsResources()
{
    NineSliceRenderDataRegistry& registry = GetNineSliceRenderDataRegistry();
    for (size_t i = 0; i < registry.size(); ++i)
        registry[i]->ReleaseGPUBuffers();
    SpriteRendererDetail::g_MaskStates = SpriteRendererDetail::MaskStencilTable();
}

// The order of the calls is the order of the serialized data, so moving, adding or removing one
// changes the layout.
template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    // A remap pass deals with object references alone, and m_Sprite is the only one added here;
    // the plain values are not even compiled for it.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        transfer.Transfer(m_Color, "m_Color");
        transfer.Align();
        transfer.Transfer(m_FlipX, "m_FlipX");
        transfer.Transfer(m_FlipY, "m_FlipY");
        // The two flips are written back to back; aligning afterwards puts the draw mode at an
        // aligned position.
        transfer.Align();
        transfer.Transfer(m_DrawMode, "m_DrawMode");
        transfer.Transfer(m_Size, "m_Size", kMetaVectorValue);
        transfer.Transfer(m_AdaptiveModeThreshold, "m_AdaptiveModeThreshold");
        transfer.Transfer(m_SpriteTileMode, "m_SpriteTileMode");
        // Saved so that AfterLoad can tell a deliberately chosen size from one that never had a
        // sprite.
        transfer.Transfer(m_WasSpriteAssigned, "m_WasSpriteAssigned", static_cast<TransferMetaFlags>(kMetaObjectReference | kMetaInternalField));
        transfer.Align();
        transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)
