#include <metal_stdlib>
using namespace metal;
// The shadow caster of the default lit surface: depth only, pushed away from the light by the
// light's depth bias and in along the normal by its normal bias (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
    float4 _WorldSpaceLightPos0;
    float4 ondrel_LightShadowBias;
};
struct Inputs
{
    float4 position [[attribute(0)]];
    float3 normal [[attribute(1)]];
};
struct Outputs
{
    float4 position [[position]];
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    float4 world = globals.ondrel_ObjectToWorld * in.position;
    if (globals.ondrel_LightShadowBias.z != 0.0)
    {
        float3 n = normalize((globals.ondrel_ObjectToWorld * float4(in.normal, 0.0)).xyz);
        float3 toLight = normalize(globals._WorldSpaceLightPos0.xyz - world.xyz * globals._WorldSpaceLightPos0.w);
        float cosine = dot(n, toLight);
        world.xyz -= n * (globals.ondrel_LightShadowBias.z * sqrt(max(0.0, 1.0 - cosine * cosine)));
    }
    float4 clip = globals.ondrel_MatrixVP * world;
    clip.z += globals.ondrel_LightShadowBias.x * clip.w;
    out.position = clip;
    return out;
}
fragment half4 frag(Outputs in [[stage_in]])
{
    return half4(0.0);
}
