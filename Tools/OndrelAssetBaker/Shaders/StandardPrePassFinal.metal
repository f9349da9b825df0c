#include <metal_stdlib>
using namespace metal;
// The default lit surface in the legacy deferred path's final pass: the texture times the colour,
// lit by the light buffer (2^-light, decoded) and the ambient spherical harmonics (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
    float4 ondrel_SHAr;
    float4 ondrel_SHAg;
    float4 ondrel_SHAb;
};
struct FGlobals
{
    float4 _Color;
    float4 _ScreenParams;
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
    float3 ambient;
    float2 texcoord;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    float4 world = globals.ondrel_ObjectToWorld * in.position;
    out.position = globals.ondrel_MatrixVP * world;
    float4 n1 = float4(normalize((globals.ondrel_ObjectToWorld * float4(in.normal, 0.0)).xyz), 1.0);
    out.ambient = max(float3(dot(globals.ondrel_SHAr, n1), dot(globals.ondrel_SHAg, n1), dot(globals.ondrel_SHAb, n1)), float3(0.0));
    out.texcoord = in.texcoord;
    return out;
}
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]],
    sampler sampler_MainTex [[sampler(0)]], texture2d<float> _LightBuffer [[texture(1)]], sampler sampler_LightBuffer [[sampler(1)]])
{
    float3 light = -log2(max(_LightBuffer.sample(sampler_LightBuffer, in.position.xy / globals._ScreenParams.xy).rgb, float3(1.0 / 1024.0)));
    float4 albedo = float4(_MainTex.sample(sampler_MainTex, in.texcoord)) * globals._Color;
    return half4(half3(albedo.rgb * (light + in.ambient)), half(albedo.a));
}
