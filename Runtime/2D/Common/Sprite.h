// Sprite: a named asset that describes one rectangle of a texture as a small, already
// triangulated 2D mesh: where the rectangle lies in its source texture (pixels), where its pivot
// is, how many pixels make one world unit, its nine-slice border, and the render data that holds
// the mesh, the texture actually sampled and the packed rectangle. A sprite packed into an atlas
// carries a render-data key and atlas tags; it finds its SpriteAtlas through the
// SpriteAtlasManager on load (or when a matching atlas is registered later) and copies the
// atlas's texture, rectangles and settings over its own, keeping its own mesh. Objects that draw
// a sprite register as SpriteUsers and hear when it goes away or its render data changes.
// Main thread; IsRenderDataReady and the render data's reads also from job threads.
#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Core/String.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/GUID.h"

class Sprite;
class SpriteAtlas;

// An object that draws a sprite: linked into the sprite's user list while it uses it.
class SpriteUser
{
public:
    virtual void OnSpriteDestroyed() = 0;          // the sprite is going away: drop the pointer
    virtual void OnSpriteRenderDataChanged() = 0;  // refresh properties and bounds
    virtual ~SpriteUser() = default;
    virtual void UpdateCachedSprite() {}
};

using SpriteRenderDataKey = std::pair<GUID, SInt64>;

class Sprite : public NamedObject
{
public:
    typedef NamedObject Super;
    using UserNode = ListNode<SpriteUser>;

    explicit Sprite(MemLabelId label);
    ~Sprite() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    void AfterLoad(int mode) override;
    void CleanupOnMainThread() override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(Sprite)

    /// Marks the render data of every loaded sprite for rebuilding: texture coordinates depend
    /// on the texture's device size, which a quality change or a reload may change.
    static void MarkAllRenderDataDirty();

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }

    const Rectf& GetRect() const { return m_Rect; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    void SetPivot(const Vector2f& pivot) { m_Pivot = pivot; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    void SetPixelsToUnits(float pixelsToUnits) { m_PixelsToUnits = pixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }
    const SpriteRenderDataKey& GetRenderDataKey() const { return m_RenderDataKey; }
    void SetRenderDataKey(const SpriteRenderDataKey& key) { m_RenderDataKey = key; }
    const dynamic_array<core::string>& GetAtlasTags() const { return m_AtlasTags; }
    void SetAtlasTags(const dynamic_array<core::string>& tags) { m_AtlasTags = tags; }
    PPtr<SpriteAtlas> GetSpriteAtlas() const { return m_SpriteAtlas; }
    void SetSpriteAtlas(PPtr<SpriteAtlas> atlas) { m_SpriteAtlas = atlas; }
    const dynamic_array<dynamic_array<Vector2f>>& GetPhysicsShape() const { return m_PhysicsShape; }
    uint32_t GetRuntimeID() const { return m_RuntimeID; }

    /// The local box of the sprite's rectangle (centre, extent) with the pivot offset, moved by
    /// `offset` and mirrored on x and y; z spans -0.1 to 0.1.
    AABB GetBounds(const Vector2f& offset = Vector2f(0.0f, 0.0f), bool flipX = false, bool flipY = false) const;
    /// Transparent margins removed by packing, in pixels: left, bottom, right, top.
    Vector4f GetPadding() const;
    /// (x0, y0, x1, y1) in normalized texture coordinates; (0, 0, 1, 1) without a texture.
    Vector4f GetOuterUVs() const;
    Vector4f GetInnerUVs() const;
    Vector2f GetMinSize() const { return Vector2f(m_Border.x + m_Border.z, m_Border.y + m_Border.w); }
    /// The GPU record exists and neither texture coordinates nor upload are due (job threads).
    bool IsRenderDataReady() const;

    /// False, changing nothing, while the render data's texture does not resolve; else the
    /// texture coordinates when due, then (with `upload`) the device buffers when due.
    bool PrepareRenderData(bool upload);
    void RefreshAtlasRenderData(bool lookUpAtlas);
    void BindToAtlas(int32_t atlasInstanceID);

    // A user appends itself when it starts using the sprite and removes itself when it stops.
    void AddUser(UserNode& node) { m_Users.push_back(node); }
    void RemoveUser(UserNode& node) { node.RemoveFromList(); }
    size_t GetUserCount() const { return m_Users.size_slow(); }

private:
    Rectf m_Rect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    Vector4f m_Border{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Pivot{0.0f, 0.0f};
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    List<SpriteUser> m_Users;
    SpriteRenderDataKey m_RenderDataKey{};
    dynamic_array<core::string> m_AtlasTags;
    PPtr<SpriteAtlas> m_SpriteAtlas;
    dynamic_array<dynamic_array<Vector2f>> m_PhysicsShape;
    uint32_t m_RuntimeID = 0;
};

namespace SpriteIDGenerator
{
// A new 24-bit identifier (never 0; 0 when the pool is gone or full).
uint32_t Allocate();
void Free(uint32_t id);
}
