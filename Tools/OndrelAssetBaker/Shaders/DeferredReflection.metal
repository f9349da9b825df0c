#include <metal_stdlib>
using namespace metal;
// One reflection over the G-buffer: the probe's cubemap along the view ray reflected by the
// pixel's normal, times the pixel's specular colour, its alpha the weight inside the probe's box
// (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
    float4x4 ondrel_WorldToCamera;
    float _LightAsQuad;
};
struct FGlobals
{
    float4 _ZBufferParams;
    float4 _ScreenParams;
    float4 _WorldSpaceCameraPos;
    float4x4 ondrel_CameraToWorld;
    float4 ondrel_SpecCube0_BoxMax;
    float4 ondrel_SpecCube0_BoxMin;
    float4 ondrel_SpecCube1_ProbePosition;
};
struct Inputs
{
    float4 position [[attribute(0)]];
    float3 normal [[attribute(1)]];
};
struct Outputs
{
    float4 position [[position]];
    float3 ray;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    float4 world = globals.ondrel_ObjectToWorld * in.position;
    out.position = globals.ondrel_MatrixVP * world;
    float3 view = (globals.ondrel_WorldToCamera * world).xyz;
    out.ray = mix(view, in.normal, globals._LightAsQuad);
    return out;
}
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<float> _CameraDepthTexture [[texture(0)]],
    sampler sampler_CameraDepthTexture [[sampler(0)]], texture2d<half> _CameraGBufferTexture1 [[texture(1)]],
    sampler sampler_CameraGBufferTexture1 [[sampler(1)]], texture2d<half> _CameraGBufferTexture2 [[texture(2)]],
    sampler sampler_CameraGBufferTexture2 [[sampler(2)]], texturecube<half> ondrel_SpecCube0 [[texture(3)]],
    sampler samplerondrel_SpecCube0 [[sampler(3)]])
{
    float2 uv = in.position.xy / globals._ScreenParams.xy;
    float depth = 1.0 / (globals._ZBufferParams.z * _CameraDepthTexture.sample(sampler_CameraDepthTexture, uv).r + globals._ZBufferParams.w);
    float4 view = float4(in.ray.xy * (depth / in.ray.z), depth, 1.0);
    float3 world = (globals.ondrel_CameraToWorld * view).xyz;
    float3 normal = normalize(float3(_CameraGBufferTexture2.sample(sampler_CameraGBufferTexture2, uv).xyz) * 2.0 - 1.0);
    float3 direction = reflect(normalize(world - globals._WorldSpaceCameraPos.xyz), normal);
    float3 outside = max(max(globals.ondrel_SpecCube0_BoxMin.xyz - world, world - globals.ondrel_SpecCube0_BoxMax.xyz), float3(0.0));
    float weight = clamp(1.0 - max(outside.x, max(outside.y, outside.z)) / globals.ondrel_SpecCube1_ProbePosition.w, 0.0, 1.0);
    half3 specular = _CameraGBufferTexture1.sample(sampler_CameraGBufferTexture1, uv).rgb;
    return half4(ondrel_SpecCube0.sample(samplerondrel_SpecCube0, direction).rgb * specular, half(weight));
}
