#include <metal_stdlib>
using namespace metal;
// A copy of the source: the start of the corner blur (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
    float4 _MainTex_ST;
};
struct Inputs
{
    float4 position [[attribute(0)]];
    float2 texcoord0 [[attribute(3)]];
};
struct Outputs
{
    float4 position [[position]];
    float2 texcoord0;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    out.position = globals.ondrel_MatrixVP * (globals.ondrel_ObjectToWorld * in.position);
    out.texcoord0 = in.texcoord0 * globals._MainTex_ST.xy + globals._MainTex_ST.zw;
    return out;
}
fragment half4 frag(Outputs in [[stage_in]], texture2d<half> _MainTex [[texture(0)]], sampler sampler_MainTex [[sampler(0)]])
{
    return half4(float4(_MainTex.sample(sampler_MainTex, in.texcoord0)));
}
