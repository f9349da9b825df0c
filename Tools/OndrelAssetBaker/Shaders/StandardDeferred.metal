#include <metal_stdlib>
using namespace metal;
// The default lit surface into the G-buffer: albedo and occlusion, specular colour and
// smoothness, the world normal, and the ambient light as the emission buffer's start (2^-light)
// (Metal).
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
    float3 normal;
    float3 ambient;
    float2 texcoord;
};
struct GBuffer
{
    half4 albedo [[color(0)]];
    half4 specular [[color(1)]];
    half4 normal [[color(2)]];
    half4 emission [[color(3)]];
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    float4 world = globals.ondrel_ObjectToWorld * in.position;
    out.position = globals.ondrel_MatrixVP * world;
    float3 n = normalize((globals.ondrel_ObjectToWorld * float4(in.normal, 0.0)).xyz);
    float4 n1 = float4(n, 1.0);
    out.normal = n;
    out.ambient = max(float3(dot(globals.ondrel_SHAr, n1), dot(globals.ondrel_SHAg, n1), dot(globals.ondrel_SHAb, n1)), float3(0.0));
    out.texcoord = in.texcoord;
    return out;
}
fragment GBuffer frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]],
    sampler sampler_MainTex [[sampler(0)]])
{
    float3 albedo = (float4(_MainTex.sample(sampler_MainTex, in.texcoord)) * globals._Color).rgb;
    GBuffer out;
    out.albedo = half4(half3(albedo), 1.0h);
    out.specular = half4(0.04h, 0.04h, 0.04h, 0.0h);
    out.normal = half4(half3(normalize(in.normal) * 0.5 + 0.5), 1.0h);
    out.emission = half4(half3(exp2(-albedo * in.ambient)), 1.0h);
    return out;
}
