// OndrelEngine.Gizmos: the debug shapes scripts draw for scene editing. The player accepts every
// call and draws nothing; the colour reads white and the matrix the identity. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Matrix4x4.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
class Gizmos : public mr::Object
{
    MR_CLASS(Gizmos, mr::Object)
public:
    static void DrawLine(Vector3 from, Vector3 to);
    static void DrawRay(Vector3 from, Vector3 direction) { DrawLine(from, from + direction); }
    static void DrawSphere(Vector3 center, float radius);
    static void DrawWireCube(Vector3 center, Vector3 size);
    static void DrawCube(Vector3 center, Vector3 size);
    static void DrawIcon(Vector3 center, mr::String name, bool allowScaling);
    static void DrawIcon(Vector3 center, mr::String name) { DrawIcon(center, name, true); }
    static void DrawFrustum(Vector3 center, float fov, float maxRange, float minRange, float aspect);
    static Color get_color();
    static void set_color(Color value);
    static Matrix4x4 get_matrix();
    static void set_matrix(Matrix4x4 value);
};
} // namespace OndrelEngine
