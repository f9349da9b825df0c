#include <metal_stdlib>
using namespace metal;
// The emission buffer into the camera target, decoded from 2^-light (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
};
struct FGlobals
{
    float4 _ScreenParams;
};
struct Inputs
{
    float4 position [[attribute(0)]];
};
struct Outputs
{
    float4 position [[position]];
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    out.position = globals.ondrel_MatrixVP * (globals.ondrel_ObjectToWorld * in.position);
    return out;
}
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<float> _LightBuffer [[texture(0)]],
    sampler sampler_LightBuffer [[sampler(0)]])
{
    float3 stored = _LightBuffer.sample(sampler_LightBuffer, in.position.xy / globals._ScreenParams.xy).rgb;
    return half4(half3(-log2(max(stored, float3(1.0 / 1024.0)))), 1.0h);
}
