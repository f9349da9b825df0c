// Script classes of "UIFixture.dll" that stand in for the physics modules' query classes: the six
// ray queries under their names, answering scripted hits and recording their arguments, and a
// class with the same names but other parameter types.
#pragma once

#include <string>
#include <vector>

#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Events/PhysicsQueryCache.h"

namespace UIFixture
{
using OndrelEngine::Ray;
using OndrelEngine::RaycastHit;
using OndrelEngine::RaycastHit2D;
using OndrelEngine::Vector2;
using Hits3D = mr::Array<RaycastHit>;
using Hits2D = mr::Array<RaycastHit2D>;

// What the fixture's queries answer and what they were asked.
struct ScriptedPhysics
{
    std::vector<RaycastHit> hits3D;
    std::vector<RaycastHit2D> hits2D;
    bool nullArrays = false;    // the "All" queries answer null
    int32_t reportedExtra = 0;  // the buffer queries report this many hits more than they wrote
    std::vector<std::string> calls; // "<query> <distance> <mask>"
    std::vector<int32_t> bufferLengths;
};
inline ScriptedPhysics g_Physics;

class FakePhysics3D : public mr::Object
{
    MR_CLASS(FakePhysics3D, mr::Object)
public:
    static bool Raycast(Ray ray, RaycastHit& hit, float distance, int32_t mask);
    static Hits3D RaycastAll(Ray ray, float distance, int32_t mask);
    static int32_t RaycastNonAlloc(Ray ray, Hits3D buffer, float distance, int32_t mask);
};

class FakePhysics2D : public mr::Object
{
    MR_CLASS(FakePhysics2D, mr::Object)
public:
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t mask);
    static Hits2D GetRayIntersectionAll(Ray ray, float distance, int32_t mask);
    static int32_t GetRayIntersectionNonAlloc(Ray ray, Hits2D buffer, float distance, int32_t mask);
};

// An empty component: the engine object that a stand-in wrapper (a canvas, a camera) borrows.
class Anchor : public OndrelEngine::UI::UiComponent
{
    MR_CLASS(Anchor, OndrelEngine::UI::UiComponent)
public:
    void ctor() { Base::ctor(); }
};

// The 3D names with other parameter types: nothing binds.
class WrongPhysics3D : public mr::Object
{
    MR_CLASS(WrongPhysics3D, mr::Object)
public:
    static bool Raycast(Ray ray, float distance, int32_t mask);
    static Hits3D RaycastAll(Ray ray, float distance);
    static int32_t RaycastNonAlloc(Ray ray, Hits2D buffer, float distance, int32_t mask);
};
} // namespace UIFixture
