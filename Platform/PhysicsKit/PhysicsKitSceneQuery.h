// Scene queries of the physics kit: a ray, a swept geometry or an overlapping geometry against
// the shapes of a scene that answer queries. Candidates come from the library's broad phase; each
// candidate shape goes through the caller's pre-filter, is tested exactly (rays and overlaps with
// the kit's closed forms, sweeps with the library's convex cast), and each hit through the
// post-filter. A filter's answer makes a hit a touch (every touch is handed to the hit callback,
// in batches of its touch buffer) or a block (the nearest block is kept). Main thread.
#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKitGeometryQuery.h"
#include "Platform/PhysicsKit/PhysicsKitTypes.h"

namespace PhysicsKit
{
enum QueryFlags : uint16_t
{
    kQueryStatic = 1,
    kQueryDynamic = 2,
    kQueryPrefilter = 4,
    kQueryPostfilter = 8,
    kQueryAnyHit = 16, // stop at the first block
};

enum QueryHitType : int32_t
{
    kQueryHitNone = 0,
    kQueryHitTouch = 1,
    kQueryHitBlock = 2,
};

struct OverlapHit
{
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
    uint32_t faceIndex = 0xFFFFFFFFu;
};

struct QueryFilterData
{
    FilterData data;
    uint16_t flags = kQueryStatic | kQueryDynamic;
};

// What the caller decides per candidate shape (pre-filter) and per hit (post-filter).
class QueryFilterCallback
{
public:
    virtual ~QueryFilterCallback() {}
    virtual QueryHitType preFilter(const FilterData& filterData, const Shape& shape, const RigidActor& actor, uint16_t& hitFlags) = 0;
    // distance is the hit's (0 for a start inside or overlapping).
    virtual QueryHitType postFilter(const FilterData& filterData, const Shape& shape, float distance) = 0;
};

// The distance a hit is ordered by (0 for overlaps).
float HitDistance(const RaycastHit& hit);
float HitDistance(const SweepHit& hit);
float HitDistance(const OverlapHit& hit);

// Receives a query's hits: the nearest block, and touches in batches of at most maxTouches.
template<class Hit>
class HitCallback
{
public:
    HitCallback(Hit* touchBuffer, uint32_t touchCapacity) : touches(touchBuffer), maxTouches(touchBuffer != nullptr ? touchCapacity : 0) {}
    virtual ~HitCallback() {}
    // A full touch buffer (and the last part at the end); false stops the query.
    virtual bool processTouches(const Hit* buffer, uint32_t count) = 0;
    virtual void finalizeQuery() {}

    Hit block;
    bool hasBlock = false;
    Hit* touches;
    uint32_t maxTouches;
    uint32_t touchCount = 0;
};

// A callback that only keeps the block (touches are not wanted).
template<class Hit>
class HitBuffer final : public HitCallback<Hit>
{
public:
    HitBuffer() : HitCallback<Hit>(nullptr, 0) {}
    bool processTouches(const Hit*, uint32_t) override { return false; }
};
} // namespace PhysicsKit
