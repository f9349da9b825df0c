#include <metal_stdlib>
using namespace metal;
// The screen-space shadow mask of a directional light (Metal): each pixel's world position from
// the camera's depth texture along its corner ray, the cascade that holds it, and the compared
// depth of the cascade atlas as the shadow term, faded to 1 towards the shadow distance.
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
};
struct FGlobals
{
    float4 _ZBufferParams;
    float4x4 ondrel_CameraToWorld;
    float4x4 ondrel_WorldToShadow0;
    float4x4 ondrel_WorldToShadow1;
    float4x4 ondrel_WorldToShadow2;
    float4x4 ondrel_WorldToShadow3;
    float4 _LightSplitsNear;
    float4 _LightSplitsFar;
#ifdef SHADOWS_SPLIT_SPHERES
    float4 ondrel_ShadowSplitSpheres0;
    float4 ondrel_ShadowSplitSpheres1;
    float4 ondrel_ShadowSplitSpheres2;
    float4 ondrel_ShadowSplitSpheres3;
    float4 ondrel_ShadowSplitSqRadii;
#endif
    float4 _LightShadowData;
    float4 ondrel_ShadowFadeCenterAndType;
};
struct Inputs
{
    float4 position [[attribute(0)]];
    float2 texcoord0 [[attribute(3)]];
    float3 texcoord1 [[attribute(4)]];
};
struct Outputs
{
    float4 position [[position]];
    float2 uv;
    float3 ray;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    out.position = globals.ondrel_MatrixVP * (globals.ondrel_ObjectToWorld * in.position);
    out.uv = in.texcoord0;
    out.ray = in.texcoord1;
    return out;
}
fragment float4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<float> _CameraDepthTexture [[texture(0)]],
    sampler sampler_CameraDepthTexture [[sampler(0)]], depth2d<float> _ShadowMapTexture [[texture(1)]],
    sampler sampler_ShadowMapTexture [[sampler(1)]])
{
    float depth = 1.0 / (globals._ZBufferParams.z * _CameraDepthTexture.sample(sampler_CameraDepthTexture, in.uv).r + globals._ZBufferParams.w);
    float4 view = float4(in.ray.xy * (depth / in.ray.z), depth, 1.0);
    float4 world = globals.ondrel_CameraToWorld * view;
#ifdef SHADOWS_SPLIT_SPHERES
    float3 d0 = world.xyz - globals.ondrel_ShadowSplitSpheres0.xyz;
    float3 d1 = world.xyz - globals.ondrel_ShadowSplitSpheres1.xyz;
    float3 d2 = world.xyz - globals.ondrel_ShadowSplitSpheres2.xyz;
    float3 d3 = world.xyz - globals.ondrel_ShadowSplitSpheres3.xyz;
    float4 inside = float4(float4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)) < globals.ondrel_ShadowSplitSqRadii);
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
#else
    float4 inside = float4(float4(depth) >= globals._LightSplitsNear) * float4(float4(depth) < globals._LightSplitsFar);
#endif
    float lit = 1.0;
    for (int c = 0; c < 4; ++c)
    {
        if (inside[c] > 0.5)
        {
            float4x4 toShadow = c == 0 ? globals.ondrel_WorldToShadow0 : c == 1 ? globals.ondrel_WorldToShadow1 : c == 2 ? globals.ondrel_WorldToShadow2 : globals.ondrel_WorldToShadow3;
            float4 coord = toShadow * world;
            lit = _ShadowMapTexture.sample_compare(sampler_ShadowMapTexture, coord.xy / coord.w, coord.z / coord.w);
            break;
        }
    }
    float shadow = mix(globals._LightShadowData.x, 1.0, lit);
    float distance = globals.ondrel_ShadowFadeCenterAndType.w != 0.0 ? length(world.xyz - globals.ondrel_ShadowFadeCenterAndType.xyz) : depth;
    shadow = clamp(shadow + clamp(distance * globals._LightShadowData.z + globals._LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    return float4(shadow);
}
