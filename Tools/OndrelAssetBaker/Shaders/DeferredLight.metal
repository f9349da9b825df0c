#include <metal_stdlib>
using namespace metal;
// One light over the G-buffer: the pixel's position from the depth texture along the ray to it,
// diffuse light by the pixel's normal and albedo, in the emission buffer's encoding (Metal). With
// SHADOWS_DEPTH the light is scaled by its shadow map, looked up through the world-to-shadow matrix
// of the pixel's position; with SHADOWS_CUBE a point light by its cube map (the nearest caster's
// depth in the face's projection, compared with the pixel's depth along its major axis).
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
    float4x4 ondrel_CameraToWorld;
    float4x4 ondrel_WorldToLight;
    float4 _LightPos;
    float4 _LightDir;
    float4 _LightColor;
    float _SrcBlend;
#ifdef SHADOWS_DEPTH
    float4x4 ondrel_WorldToShadow0;
    float4 _LightShadowData;
#endif
#ifdef SHADOWS_CUBE
    float4 _LightPositionRange;
    float4 _LightProjectionParams;
    float4 _LightShadowData;
#endif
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
fragment float4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<float> _CameraDepthTexture [[texture(0)]],
    sampler sampler_CameraDepthTexture [[sampler(0)]], texture2d<half> _CameraGBufferTexture0 [[texture(1)]],
    sampler sampler_CameraGBufferTexture0 [[sampler(1)]], texture2d<half> _CameraGBufferTexture2 [[texture(2)]],
    sampler sampler_CameraGBufferTexture2 [[sampler(2)]]
#ifdef SHADOWS_DEPTH
    , depth2d<float> _ShadowMapTexture [[texture(3)]], sampler sampler_ShadowMapTexture [[sampler(3)]]
#endif
#ifdef SHADOWS_CUBE
    , depthcube<float> _ShadowMapTexture [[texture(3)]], sampler sampler_ShadowMapTexture [[sampler(3)]]
#endif
    )
{
    float2 uv = in.position.xy / globals._ScreenParams.xy;
    float depth = 1.0 / (globals._ZBufferParams.z * _CameraDepthTexture.sample(sampler_CameraDepthTexture, uv).r + globals._ZBufferParams.w);
    float4 view = float4(in.ray.xy * (depth / in.ray.z), depth, 1.0);
    float3 world = (globals.ondrel_CameraToWorld * view).xyz;
    float3 normal = normalize(float3(_CameraGBufferTexture2.sample(sampler_CameraGBufferTexture2, uv).xyz) * 2.0 - 1.0);
    float3 albedo = float3(_CameraGBufferTexture0.sample(sampler_CameraGBufferTexture0, uv).rgb);
#ifdef DIRECTIONAL
    float3 toLight = -globals._LightDir.xyz;
    float attenuation = 1.0;
#else
    float3 toLight = globals._LightPos.xyz - world;
    float falloff = max(0.0, 1.0 - dot(toLight, toLight) * globals._LightPos.w);
    float attenuation = falloff * falloff;
    toLight = normalize(toLight);
#endif
#ifdef SPOT
    float4 cookie = globals.ondrel_WorldToLight * float4(world, 1.0);
    attenuation *= (cookie.w > 0.0 && length(cookie.xy / cookie.w - 0.5) < 0.5) ? 1.0 : 0.0;
#endif
#ifdef SHADOWS_DEPTH
    float4 shadow = globals.ondrel_WorldToShadow0 * float4(world, 1.0);
    float3 coord = shadow.xyz / shadow.w;
    attenuation *= mix(globals._LightShadowData.x, 1.0, _ShadowMapTexture.sample_compare(sampler_ShadowMapTexture, coord.xy, coord.z));
#endif
#ifdef SHADOWS_CUBE
    // The face the vector from the light picks sees the pixel at the depth of its major axis.
    float3 fromLight = world - globals._LightPositionRange.xyz;
    float3 axes = abs(fromLight);
    float major = max(axes.x, max(axes.y, axes.z));
    float reference = -globals._LightProjectionParams.x + globals._LightProjectionParams.y / major;
    attenuation *= mix(globals._LightShadowData.x, 1.0, _ShadowMapTexture.sample_compare(sampler_ShadowMapTexture, fromLight, reference));
#endif
    float3 light = albedo * globals._LightColor.rgb * (max(0.0, dot(normal, toLight)) * attenuation);
    return globals._SrcBlend == 2.0 ? float4(exp2(-light), 1.0) : float4(light, 1.0);
}
