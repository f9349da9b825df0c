#include <metal_stdlib>
using namespace metal;
// The default lit surface's normals for the legacy deferred path: the world normal in rgb, the
// specular power (none) in alpha (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
};
struct Inputs
{
    float4 position [[attribute(0)]];
    float3 normal [[attribute(1)]];
};
struct Outputs
{
    float4 position [[position]];
    float3 normal;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    out.position = globals.ondrel_MatrixVP * (globals.ondrel_ObjectToWorld * in.position);
    out.normal = (globals.ondrel_ObjectToWorld * float4(in.normal, 0.0)).xyz;
    return out;
}
fragment half4 frag(Outputs in [[stage_in]])
{
    return half4(half3(normalize(in.normal) * 0.5 + 0.5), 0.0h);
}
