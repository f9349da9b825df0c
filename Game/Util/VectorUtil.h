// VectorUtil and RayUtil: the small vector and ray comparisons the piece movers share: the mean
// of points, whether two directions agree, the signed axis nearest a direction, and whether two
// rays lie on one line. Main thread (pure functions).
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Ray.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/ManagedArray.h"

namespace Brelloq
{
class VectorUtil : public mr::Object
{
    MR_CLASS(VectorUtil, mr::Object)
public:
    using Vector3 = OndrelEngine::Vector3;
    // Directions closer than this (degrees) count as the same.
    static constexpr float kSameDirectionAngle = 0.01f;

    // The component-wise mean; zero for an empty or missing array.
    static Vector3 Average(mr::Array<Vector3> points);
    // Both non-zero and less than 0.01 degrees apart.
    static bool SameDirection(Vector3 a, Vector3 b);
    // The signed unit axis of the largest absolute component (ties: x, then y, then z); zero stays
    // zero.
    static Vector3 SnapToAxis(Vector3 v);
};

class RayUtil : public mr::Object
{
    MR_CLASS(RayUtil, mr::Object)
public:
    static constexpr float kOriginTolerance = 0.01f;
    static constexpr float kParallelTolerance = 1e-5f;

    // b's origin lies within 0.01 of a's line and the directions are parallel (either way).
    static bool SameRay(OndrelEngine::Ray a, OndrelEngine::Ray b);
};
} // namespace Brelloq
