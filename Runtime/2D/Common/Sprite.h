// Sprite: a rectangle of a texture drawn as a 2D element. What other systems read of it so far:
// its pixel rectangle, its pixels-per-unit scale and its local bounding box. Main thread.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Rect.h"

class Sprite : public NamedObject
{
public:
    explicit Sprite(MemLabelId label);
    ~Sprite() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    /// Marks every sprite's render data for rebuilding (their textures were uploaded again);
    /// nothing while sprites keep no render data.
    static void MarkAllRenderDataDirty();

    // "m_Rect": the sprite's rectangle in texture pixels.
    const Rectf& GetRect() const { return m_Rect; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    // "m_PixelsToUnits": texture pixels per world unit.
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    void SetPixelsToUnits(float pixelsToUnits) { m_PixelsToUnits = pixelsToUnits; }
    // The local bounding box, as centre and extents.
    const AABB& GetBounds() const;
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

private:
    Rectf m_Rect{0.0f, 0.0f, 0.0f, 0.0f};
    float m_PixelsToUnits = 100.0f;
    AABB m_Bounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
};
