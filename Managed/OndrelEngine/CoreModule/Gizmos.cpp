// OndrelEngine.Gizmos's bindings (value arguments copied to locals and passed by reference) and
// description.
#include "Managed/OndrelEngine/CoreModule/Gizmos.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// DrawRay ends up here as well, with its direction turned into an end point: from (1, 0, 0) and
// direction (0, 2, 0) arrive as from (1, 0, 0) and to (1, 2, 0). Both vectors are this call's own
// copies, so nothing written through the references reaches the caller.
void Gizmos::DrawLine(Vector3 from, Vector3 to)
{
    MR_ICALL("OndrelEngine.Gizmos::INTERNAL_CALL_DrawLine(OndrelEngine.Vector3&,OndrelEngine.Vector3&)", void (*)(Vector3&, Vector3&))(from, to);
}

void Gizmos::DrawSphere(Vector3 center, float radius)
{
    MR_ICALL("OndrelEngine.Gizmos::INTERNAL_CALL_DrawSphere(OndrelEngine.Vector3&,System.Single)", void (*)(Vector3&, float))(center, radius);
}

void Gizmos::DrawWireCube(Vector3 center, Vector3 size)
{
    MR_ICALL("OndrelEngine.Gizmos::INTERNAL_CALL_DrawWireCube(OndrelEngine.Vector3&,OndrelEngine.Vector3&)", void (*)(Vector3&, Vector3&))(center, size);
}

void Gizmos::DrawCube(Vector3 center, Vector3 size)
{
    MR_ICALL("OndrelEngine.Gizmos::INTERNAL_CALL_DrawCube(OndrelEngine.Vector3&,OndrelEngine.Vector3&)", void (*)(Vector3&, Vector3&))(center, size);
}

// The overload without allowScaling comes here with true. Only the vector goes by reference; the
// name and the flag are passed by value, as the signature string says.
void Gizmos::DrawIcon(Vector3 center, mr::String name, bool allowScaling)
{
    MR_ICALL("OndrelEngine.Gizmos::INTERNAL_CALL_DrawIcon(OndrelEngine.Vector3&,System.String,System.Boolean)", void (*)(Vector3&, mr::String, bool))(
        center, name, allowScaling);
}

void Gizmos::DrawFrustum(Vector3 center, float fov, float maxRange, float minRange, float aspect)
{
    // maxRange comes before minRange. All four trailing arguments are floats, so swapping two of
    // them still compiles and only changes the shape described.
    MR_ICALL("OndrelEngine.Gizmos::INTERNAL_CALL_DrawFrustum(OndrelEngine.Vector3&,System.Single,System.Single,System.Single,System.Single)",
        void (*)(Vector3&, float, float, float, float))(center, fov, maxRange, minRange, aspect);
}

Color Gizmos::get_color()
{
    // The binding returns nothing and delivers the colour through its reference argument, so the
    // local has to exist before the call.
    Color value;
    MR_ICALL("OndrelEngine.Gizmos::INTERNAL_get_color(OndrelEngine.Color&)", void (*)(Color&))(value);
    return value;
}

void Gizmos::set_color(Color value)
{
    MR_ICALL("OndrelEngine.Gizmos::INTERNAL_set_color(OndrelEngine.Color&)", void (*)(Color&))(value);
}

Matrix4x4 Gizmos::get_matrix()
{
    Matrix4x4 value;
    MR_ICALL("OndrelEngine.Gizmos::INTERNAL_get_matrix(OndrelEngine.Matrix4x4&)", void (*)(Matrix4x4&))(value);
    return value;
}

void Gizmos::set_matrix(Matrix4x4 value)
{
    MR_ICALL("OndrelEngine.Gizmos::INTERNAL_set_matrix(OndrelEngine.Matrix4x4&)", void (*)(Matrix4x4&))(value);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::Gizmos, c)
{
    using OndrelEngine::Color;
    using OndrelEngine::Matrix4x4;
    using OndrelEngine::Vector3;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Gizmos");
    MR_STATIC_METHOD(c, DrawLine, mr::Public);
    MR_STATIC_METHOD(c, DrawRay, mr::Public);
    MR_STATIC_METHOD(c, DrawSphere, mr::Public);
    MR_STATIC_METHOD(c, DrawWireCube, mr::Public);
    MR_STATIC_METHOD(c, DrawCube, mr::Public);
    // DrawIcon has two overloads, so each entry spells out its signature to pick one; a bare name
    // would be ambiguous.
    MR_STATIC_METHOD_SIG(c, DrawIcon, mr::Public, void(Vector3, mr::String, bool));
    MR_STATIC_METHOD_SIG(c, DrawIcon, mr::Public, void(Vector3, mr::String));
    MR_STATIC_METHOD(c, DrawFrustum, mr::Public);
    MR_PROPERTY(c, color);
    MR_PROPERTY(c, matrix);
}
