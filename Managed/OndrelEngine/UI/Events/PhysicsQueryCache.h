// OndrelEngine.UI.PhysicsQueryCache: the UI library's way to the 3D and 2D physics ray queries in
// a program that may leave either physics module out. The one instance looks the queries up by
// name and parameter types through reflection when it is made, and keeps one callback per query;
// a query that is not found (module absent, or a method of that name with other parameters)
// stays null, and every caller tests for null. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Ray.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/Physics2DModule/Physics2D.h"
#include "Managed/OndrelEngine/PhysicsModule/Collider.h"
#include "Managed/OndrelEngine/UI/UIAssembly.h"

namespace OndrelEngine::UI
{
namespace PhysicsQueryNames
{
// The physics classes, looked up by assembly-qualified name.
inline constexpr const char* kPhysics3DType = "OndrelEngine.Physics, OndrelEngine.PhysicsModule";
inline constexpr const char* kPhysics2DType = "OndrelEngine.Physics2D, OndrelEngine.Physics2DModule";
inline constexpr const char* kRaycast = "Raycast";
inline constexpr const char* kRaycastAll3D = "RaycastAll";
inline constexpr const char* kRaycastIntoBuffer3D = "RaycastNonAlloc";
inline constexpr const char* kRayIntersectionAll2D = "GetRayIntersectionAll";
inline constexpr const char* kRayIntersectionIntoBuffer2D = "GetRayIntersectionNonAlloc";
} // namespace PhysicsQueryNames

class PhysicsQueryCache : public mr::Object
{
    MR_CLASS(PhysicsQueryCache, mr::Object)
public:
    using Hits3D = mr::Array<RaycastHit>;
    using Hits2D = mr::Array<RaycastHit2D>;

    class Raycast3DCallback : public mr::Delegate<bool(Ray, RaycastHit&, float, int32_t)>
    {
        MR_CLASS(Raycast3DCallback, System::MulticastDelegate)
    };
    class RaycastAll3DCallback : public mr::Delegate<Hits3D(Ray, float, int32_t)>
    {
        MR_CLASS(RaycastAll3DCallback, System::MulticastDelegate)
    };
    class Raycast2DCallback : public mr::Delegate<RaycastHit2D(Vector2, Vector2, float, int32_t)>
    {
        MR_CLASS(Raycast2DCallback, System::MulticastDelegate)
    };
    class RayIntersectionAll2DCallback : public mr::Delegate<Hits2D(Ray, float, int32_t)>
    {
        MR_CLASS(RayIntersectionAll2DCallback, System::MulticastDelegate)
    };
    class RayIntersectionIntoBuffer2DCallback : public mr::Delegate<int32_t(Ray, Hits2D, float, int32_t)>
    {
        MR_CLASS(RayIntersectionIntoBuffer2DCallback, System::MulticastDelegate)
    };
    class RaycastIntoBuffer3DCallback : public mr::Delegate<int32_t(Ray, Hits3D, float, int32_t)>
    {
        MR_CLASS(RaycastIntoBuffer3DCallback, System::MulticastDelegate)
    };

    mr::Ref<Raycast3DCallback> raycast3D;
    mr::Ref<RaycastAll3DCallback> raycastAll3D;
    mr::Ref<Raycast2DCallback> raycast2D;
    mr::Ref<RayIntersectionAll2DCallback> rayIntersectionAll2D;
    mr::Ref<RayIntersectionIntoBuffer2DCallback> rayIntersectionIntoBuffer2D;
    mr::Ref<RaycastIntoBuffer3DCallback> raycastIntoBuffer3D;

    struct Statics
    {
        mr::Ref<PhysicsQueryCache> instance;
        int32_t constructions; // how many caches ran their lookups (the single instance runs them once)
    };
    MR_STATICS(Statics)

public:
    // The program's physics classes, looked up by name.
    void ctor();
    // The lookups against the given classes (either may be null: that module is absent).
    void ctor(mr::Ref<System::Type> physics3D, mr::Ref<System::Type> physics2D);

    static mr::Ref<PhysicsQueryCache> get_Instance();
};
} // namespace OndrelEngine::UI
