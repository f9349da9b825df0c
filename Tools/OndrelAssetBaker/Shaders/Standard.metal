#include <metal_stdlib>
using namespace metal;
// The default lit surface: the texture times the colour, lit per vertex by the ambient
// spherical harmonics and the main directional light (Metal). With SHADOWS_DEPTH the main
// light's term is kept apart and scaled per pixel by its shadow map; with SHADOWS_SCREEN by the
// screen-space shadow mask at the pixel.
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
    float4 _WorldSpaceLightPos0;
    float4 _LightColor0;
    float4 ondrel_SHAr;
    float4 ondrel_SHAg;
    float4 ondrel_SHAb;
#ifdef SHADOWS_DEPTH
    float4x4 ondrel_WorldToShadow0;
#endif
};
struct FGlobals
{
    float4 _Color;
#ifdef SHADOWS_DEPTH
    float4 _LightShadowData;
#endif
#ifdef SHADOWS_SCREEN
    float4 _ScreenParams;
#endif
};
struct Inputs
{
    float4 position [[attribute(0)]];
    float3 normal [[attribute(1)]];
    float2 texcoord [[attribute(3)]];
};
struct Outputs
{
    float4 position [[position]];
    float3 light;
    float2 texcoord;
#ifdef SHADOWS_DEPTH
    float3 mainLight;
    float4 shadowCoord;
#endif
#ifdef SHADOWS_SCREEN
    float3 mainLight;
#endif
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    float4 world = globals.ondrel_ObjectToWorld * in.position;
    out.position = globals.ondrel_MatrixVP * world;
    float3 n = normalize((globals.ondrel_ObjectToWorld * float4(in.normal, 0.0)).xyz);
    float4 n1 = float4(n, 1.0);
    float3 light = max(float3(dot(globals.ondrel_SHAr, n1), dot(globals.ondrel_SHAg, n1), dot(globals.ondrel_SHAb, n1)), float3(0.0));
#ifdef SHADOWS_DEPTH
    out.light = light;
    out.mainLight = globals._LightColor0.rgb * max(0.0, dot(n, globals._WorldSpaceLightPos0.xyz));
    out.shadowCoord = globals.ondrel_WorldToShadow0 * world;
#else
#ifdef SHADOWS_SCREEN
    out.light = light;
    out.mainLight = globals._LightColor0.rgb * max(0.0, dot(n, globals._WorldSpaceLightPos0.xyz));
#else
    out.light = light + globals._LightColor0.rgb * max(0.0, dot(n, globals._WorldSpaceLightPos0.xyz));
#endif
#endif
    out.texcoord = in.texcoord;
    return out;
}
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]],
    sampler sampler_MainTex [[sampler(0)]]
#ifdef SHADOWS_DEPTH
    , depth2d<float> _ShadowMapTexture [[texture(1)]], sampler sampler_ShadowMapTexture [[sampler(1)]]
#endif
#ifdef SHADOWS_SCREEN
    , texture2d<float> _ShadowMapTexture [[texture(1)]], sampler sampler_ShadowMapTexture [[sampler(1)]]
#endif
    )
{
    float4 albedo = float4(_MainTex.sample(sampler_MainTex, in.texcoord)) * globals._Color;
#ifdef SHADOWS_DEPTH
    float3 coord = in.shadowCoord.xyz / in.shadowCoord.w;
    float lit = _ShadowMapTexture.sample_compare(sampler_ShadowMapTexture, coord.xy, coord.z);
    float3 light = in.light + in.mainLight * mix(globals._LightShadowData.x, 1.0, lit);
    return half4(half3(albedo.rgb * light), half(albedo.a));
#else
#ifdef SHADOWS_SCREEN
    float lit = _ShadowMapTexture.sample(sampler_ShadowMapTexture, in.position.xy / globals._ScreenParams.xy).r;
    return half4(half3(albedo.rgb * (in.light + in.mainLight * lit)), half(albedo.a));
#else
    return half4(half3(albedo.rgb * in.light), half(albedo.a));
#endif
#endif
}
