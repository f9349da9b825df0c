// SpriteRenderer: the renderer that draws one Sprite with a colour tint, optional mirroring on x
// and y, an optional stencil interaction with sprite masks, and one of three draw modes: the
// sprite's own mesh (simple), a nine-slice mesh stretched to "m_Size" (sliced) or the sprite's
// centre repeated over it (tiled). Sliced and tiled meshes are generated into the renderer's own
// render data by a job (Runtime/2D/Common/SpriteTiling.h); every reader waits on its fence. The
// renderer follows its sprite as a SpriteUser, keeps its local bounds and the shader properties
// the sprite needs, and becomes sprite render nodes (Runtime/2D/Common/SpriteRenderNodes.h).
// Main thread, except PrepareRenderData(true), which job threads call and which only reads.
#pragma once

#include <cstdint>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteTiling.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"

struct DeviceStencilState;
struct GfxStencilState;
struct TransformAccess;

enum SpriteMaskInteraction : int32_t
{
    kSpriteMaskInteractionNone = 0,
    kSpriteMaskInteractionVisibleInside = 1,
    kSpriteMaskInteractionVisibleOutside = 2,
};
constexpr int kSpriteMaskInteractionCount = 3;

// The data of "OnSpriteTilingPropertyChange", in this order.
struct SpriteTilingProperty
{
    Vector4f border{0.0f, 0.0f, 0.0f, 0.0f}; // the sprite's border in units
    Vector2f pivot{0.0f, 0.0f};
    Vector2f oldSize{0.0f, 0.0f};            // the sprite's rectangle in units
    Vector2f newSize{0.0f, 0.0f};            // "m_Size"
    int32_t drawMode = 0;
    bool adaptive = false;
    float adaptiveThreshold = 0.0f;
};

extern MessageIdentifier kSpriteTilingPropertyChange;

/// The stencil description of a mask interaction (0 none, 1 visible inside, 2 visible outside);
/// false for any other value.
bool GetSpriteMaskStencilDescription(int maskInteraction, GfxStencilState& description);
/// The current device's state for the description; null for an interaction outside 0 to 2 or
/// without a device. Other renderers that interact with masks build their tables with it.
const DeviceStencilState* CreateSpriteMaskStencilState(int maskInteraction);

class SpriteRenderer : public Renderer, public SpriteUser
{
public:
    SpriteRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    /// Leaves the sprite's users, clears the geometry fence without waiting (the job holds its
    /// own reference to the mesh) and frees the own render data.
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void Reset() override;
    /// One slot with the default sprite material; a sliced or tiled renderer becomes simple.
    void ResetFromSiblings() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override;

    // SpriteUser
    void OnSpriteDestroyed() override;
    void OnSpriteRenderDataChanged() override;
    void UpdateCachedSprite() override { UpdateCachedSprite(true); }

    ONDREL_DECLARE_OBJECT_SERIALIZE(SpriteRenderer)

    /// "m_Sprite" resolved; null when unset or when it names no sprite.
    Sprite* GetSprite() const;
    void SetSprite(Sprite* sprite);
    /// Nothing for the same id; the first resolvable sprite of a renderer without one sets
    /// "m_Size" to the sprite's size in units.
    void SetSpriteID(int32_t instanceID);
    int32_t GetSpriteID() const { return m_Sprite.GetInstanceID(); }
    Sprite* GetCachedSprite() const { return m_CachedSprite; }

    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool flip) { m_FlipX = flip; }
    void SetFlipY(bool flip) { m_FlipY = flip; }
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    /// Also refreshes "_MaskInteractionEnabled".
    void SetMaskInteraction(int32_t interaction);
    int32_t GetDrawMode() const { return m_DrawMode; }
    /// Switching mode keeps the renderer's size in its parent's space through the local scale.
    void SetDrawMode(int32_t mode);
    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    int32_t GetSpriteTileMode() const { return m_SpriteTileMode; }
    void SetSpriteTileMode(int32_t mode);
    float GetAdaptiveModeThreshold() const { return m_AdaptiveModeThreshold; }
    void SetAdaptiveModeThreshold(float threshold);
    bool GetWasSpriteAssigned() const { return m_WasSpriteAssigned; }

    /// The render data to draw: null without a sprite; in sliced or tiled mode (after waiting for
    /// the generation) the own one when its mesh has one submesh and indices, else the sprite's.
    SpriteRenderData* GetRenderData();
    /// The same without waiting, for job threads that saw the generation finished.
    SpriteRenderData* GetRenderDataNoWait();
    /// Threaded: only whether drawing could start now. Main thread: uploads what is due.
    bool PrepareRenderData(bool threaded);
    SpriteRenderData* GetOwnRenderData() const { return m_OwnRenderData; }
    JobFence& GetGeometryFence() { return m_GeometryFence; }

    /// The box of a draw mode: the sprite's bounds with the flips (simple) or "m_Size" about the
    /// pivot (sliced, tiled); zero without a sprite.
    AABB GetSpriteBounds(int drawMode) const;
    void UpdateCachedSprite(bool withBounds);
    void UpdateSpriteData(bool drawModeChanged);
    void UpdateMaterialProperties();
    void KeepSizeOnDrawModeChange();
    void SendTilingPropertyChange();
    SpriteTilingProperty MakeTilingProperty() const;

    /// The transform dispatch's handler for renderer type 3.
    static void OnTransformChanged(void* jobData, unsigned job, const TransformAccess* transforms, const uint64_t* changes, uint32_t count);
    /// Builds the three mask stencil states on the current device.
    static void CreateMaskStencilStates();
    /// The state for a mask interaction of 1 or 2 (made first when the device changed); null
    /// otherwise.
    static const DeviceStencilState* GetMaskStencilState(int maskInteraction);
    /// Deletes every registered own render data's device buffers and forgets the states.
    static void ReleaseGraphicsResources();

    static void InitializeClass();
    static void CleanupClass();

private:
    void ReplaceOwnRenderData();

    Sprite* m_CachedSprite = nullptr;
    Sprite::UserNode m_SpriteUserNode;
    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_FlipX = false;
    bool m_FlipY = false;
    int32_t m_MaskInteraction = kSpriteMaskInteractionNone;
    JobFence m_GeometryFence;
    SpriteRenderData* m_OwnRenderData = nullptr;
    Vector2f m_Size{1.0f, 1.0f};
    int32_t m_DrawMode = kSpriteDrawModeSimple;
    float m_AdaptiveModeThreshold = 0.5f;
    int32_t m_SpriteTileMode = kSpriteTileModeContinuous;
    int32_t m_LastDrawMode = kSpriteDrawModeSimple;
    bool m_WasSpriteAssigned = false;
};
