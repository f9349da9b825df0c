// ConnectionLink: one edge of the piece graph, joining two connection points of different pieces.
// A permanent link comes from the scene data (a point's partner) and survives every rebuild; a
// transient one is found by the proximity linker and is dropped when the link version moves on.
// Links compare equal when they join the same two points in either order; they are never hashed.
// LinkFilter is the callback that decides which links a query may walk. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/PhysicsModule/Collider.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class ConnectionPoint;

// Whether the engine object behind a reference typed as its own class is alive: the link walks
// hold only such references, so they skip the general liveness test's type test.
template <class T>
bool IsAliveOfItsType(const mr::Ref<T>& reference)
{
    return reference.ObjectStart() != nullptr && reference.get()->IsAlive();
}

// (point at the other end, the link's angle) -> whether the link may be walked; a chain of
// handlers answers with the last one's result.
class LinkFilter : public mr::Delegate<bool(mr::Ref<ConnectionPoint>, float)>
{
    MR_CLASS(LinkFilter, System::MulticastDelegate)
};

class ConnectionLink : public mr::Object
{
    MR_CLASS(ConnectionLink, mr::Object)
public:
    // Exactly two ends, in the order given at creation.
    mr::Array<mr::Ref<ConnectionPoint>> ends;
    bool permanent;
    // Made because the two points coincide on screen.
    bool coincident;
    // Signed alignment angle in degrees; 0 for permanent links.
    float angle;

    void ctor(mr::Ref<ConnectionPoint> a, mr::Ref<ConnectionPoint> b, bool isPermanent, bool isCoincident, float linkAngle);

    // A new link added to both ends (an end that already holds an equal link keeps its own, made
    // permanent when the new one is); returns the new link either way. Null (logged) when an end
    // is missing or both ends are one point.
    static mr::Ref<ConnectionLink> Create(mr::Ref<ConnectionPoint> a, mr::Ref<ConnectionPoint> b, bool isPermanent, bool isCoincident, float linkAngle);

    mr::Ref<ConnectionPoint> get_First() { return ends[0].Get(); }
    mr::Ref<ConnectionPoint> get_Second() { return ends[1].Get(); }
    // The end that is not the point (the first end for a point that is neither).
    mr::Ref<ConnectionPoint> Other(mr::Ref<ConnectionPoint> point) { return ends[0].Get() == point ? ends[1].Get() : ends[0].Get(); }
    bool Contains(mr::Ref<ConnectionPoint> point) { return ends[0].Get() == point || ends[1].Get() == point; }
    // The same two ends in either order.
    bool SameEnds(ConnectionLink& other) const
    {
        const mr::Ref<ConnectionPoint> a = ends[0].Get(), b = ends[1].Get();
        const mr::Ref<ConnectionPoint> c = other.ends[0].Get(), d = other.ends[1].Get();
        return (a == c && b == d) || (a == d && b == c);
    }
    bool Equals(mr::Ref<mr::Object> other) override;
    // Links are never keys: asking for a hash raises NotSupportedException.
    int32_t GetHashCode() override;
    // Whether a ray from just below the first end's piece towards the second end's piece first
    // strikes that piece (or something under it).
    bool IsSecondInSight();
    mr::String ToString() override;
};
} // namespace Brelloq
