// Reads fuzzed bytes as baked collision data through the physics module's CreateMeshFromBakedBytes
// (the first byte picks a convex hull or a triangle mesh), then uses a mesh that was made as a
// scene would: a static actor with its shape, a step, a ray and a sphere swept against it, its
// world box, and release. Whatever the bytes, nothing crashes and a refusal only logs.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Modules/Physics/MeshCooking.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Platform/PhysicsKit/PhysicsKitGeometryQuery.h"
#include "Platform/PhysicsKit/PhysicsKitMesh.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        InitializeRuntime();
        InitializeEngine();
        return true;
    }();
    (void)s_Started;
    PhysicsKit::Physics* physics = GetPhysicsKit();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (size < 1 || physics == nullptr || scene == nullptr)
        return 0;
    const bool convex = (data[0] & 1) != 0;
    void* handle = CreateKitMeshFromBakedBytes(convex, data + 1, size - 1);
    if (handle == nullptr)
        return 0;
    PhysicsKit::KitMeshBase* mesh = KitMeshOfHandle(handle);
    const PhysicsKit::Geometry geometry = convex ? PhysicsKit::Geometry::Convex(static_cast<PhysicsKit::ConvexMesh*>(mesh))
                                                 : PhysicsKit::Geometry::Triangles(static_cast<PhysicsKit::TriangleMesh*>(mesh));
    PhysicsKit::RigidStatic* actor = physics->createRigidStatic(PhysicsKit::Pose());
    if (actor != nullptr)
    {
        actor->createShape(geometry, nullptr, 0, PhysicsKit::kShapeSimulation | PhysicsKit::kShapeSceneQuery);
        scene->addActor(*actor);
        scene->simulate(0.02f);
        scene->fetchResults(true);
    }
    PhysicsKit::RaycastHit hit;
    PhysicsKit::GeometryQuery::raycast(PhysicsKit::Vec3(0.1f, 50.0f, 0.2f), PhysicsKit::Vec3(0.0f, -1.0f, 0.0f), geometry, PhysicsKit::Pose(),
        100.0f, PhysicsKit::kHitDistance | PhysicsKit::kHitNormal, 1, &hit);
    PhysicsKit::SweepHit sweep;
    PhysicsKit::GeometryQuery::sweepSphere(PhysicsKit::Vec3(0.3f, 20.0f, -0.1f), 0.25f, PhysicsKit::Vec3(0.0f, -1.0f, 0.0f), 40.0f, geometry,
        PhysicsKit::Pose(), sweep);
    PhysicsKit::GeometryQuery::getWorldBounds(geometry, PhysicsKit::Pose(), 1.0f);
    if (actor != nullptr)
        actor->release();
    mesh->release();
    return 0;
}
