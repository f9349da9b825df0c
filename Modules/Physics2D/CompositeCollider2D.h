// CompositeCollider2D: the base of the composite collider, which unites the outlines that other
// colliders of its rigid body contribute. This file holds the outline store: one entry per
// contributing collider, filled by a polygon union or a path union with the Clipper library, with
// the dirty and regeneration-suspended flags. The subclass turns the store into fixtures in
// Regenerate. Main thread only.
#pragma once

#include <cstdint>

#include "Modules/Physics2D/Collider2D.h"

namespace physics2d
{
class b2PolygonShape;
}

struct CompositeContribution
{
    CompositeContribution() : paths(kMemPhysics2D) {}
    int32_t colliderInstanceID = 0;
    CompositePaths paths;
};

class CompositeCollider2D : public Collider2D
{
public:
    // Clipper's coordinate range (its "high range"): larger values make it fail.
    static constexpr int64_t kMaxCoordinate = 0x3FFFFFFFFFFFFFFFll;
    static constexpr double kScale = 10000000.0;

    explicit CompositeCollider2D(MemLabelId label);
    ~CompositeCollider2D() override;

    bool IsCompositeCollider() const override { return true; }

    // Replaces the collider's entry with the union (non-zero fill) of its polygons; a refused
    // polygon (non-finite, out of range, too many points) empties the entry. False when refused.
    bool AddPolygons(const Collider2D& collider, const dynamic_array<physics2d::b2Shape*>& shapes);
    // Several paths: even-odd union with paths under three points dropped; one: copied as is.
    bool AddPaths(const Collider2D& collider, const CompositePaths& paths);
    void RemoveContribution(const Collider2D& collider);

    // Rebuilds the composite's own geometry from the store; the subclass's business.
    virtual void Regenerate() { m_Dirty = false; }

    const dynamic_array<CompositeContribution>& GetContributions() const { return m_Contributions; }
    const CompositeContribution* FindContribution(int32_t colliderInstanceID) const;
    bool IsDirty() const { return m_Dirty; }
    void SetRegenerationSuspended(bool suspended) { m_RegenerationSuspended = suspended; }
    bool IsRegenerationSuspended() const { return m_RegenerationSuspended; }

    // Scales a float coordinate to the store's integers; false when it cannot be represented.
    static bool ScaleCoordinate(float value, int64_t& out);

protected:
    CompositeContribution& FindOrAddEntry(int32_t colliderInstanceID);
    void MarkDirty();

    dynamic_array<CompositeContribution> m_Contributions;
    bool m_Dirty = false;
    bool m_RegenerationSuspended = false;
};
