#include <metal_stdlib>
using namespace metal;
// The average of four taps around each texel: the blur effect's downsample and cone passes (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
};
struct Inputs
{
    float4 position [[attribute(0)]];
    float2 texcoord0 [[attribute(3)]];
    float2 texcoord1 [[attribute(4)]];
    float2 texcoord2 [[attribute(5)]];
    float2 texcoord3 [[attribute(6)]];
};
struct Outputs
{
    float4 position [[position]];
    float2 texcoord0;
    float2 texcoord1;
    float2 texcoord2;
    float2 texcoord3;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    out.position = globals.ondrel_MatrixVP * (globals.ondrel_ObjectToWorld * in.position);
    out.texcoord0 = in.texcoord0;
    out.texcoord1 = in.texcoord1;
    out.texcoord2 = in.texcoord2;
    out.texcoord3 = in.texcoord3;
    return out;
}
fragment half4 frag(Outputs in [[stage_in]], texture2d<half> _MainTex [[texture(0)]], sampler sampler_MainTex [[sampler(0)]])
{
    return half4(0.25 * (float4(_MainTex.sample(sampler_MainTex, in.texcoord0)) + float4(_MainTex.sample(sampler_MainTex, in.texcoord1)) + float4(_MainTex.sample(sampler_MainTex, in.texcoord2)) + float4(_MainTex.sample(sampler_MainTex, in.texcoord3))));
}
