// The name of the physics module's assembly image ("OndrelEngine.PhysicsModule.dll"), shared by
// its class descriptions: colliders, the ray-hit record and the scene queries.
#pragma once

namespace OndrelEngine
{
inline constexpr const char* kPhysicsModuleAssembly = "OndrelEngine.PhysicsModule.dll";
} // namespace OndrelEngine
