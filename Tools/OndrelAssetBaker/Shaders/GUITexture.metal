#include <metal_stdlib>
using namespace metal;
// GUI textures: the texture (its content part, _MainTex_ST) times the vertex colour (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
    float4 _MainTex_ST;
};
struct Inputs
{
    float4 position [[attribute(0)]];
    float4 color [[attribute(2)]];
    float2 texcoord [[attribute(3)]];
};
struct Outputs
{
    float4 position [[position]];
    float4 color;
    float2 texcoord;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    out.position = globals.ondrel_MatrixVP * (globals.ondrel_ObjectToWorld * in.position);
    out.color = in.color;
    out.texcoord = in.texcoord * globals._MainTex_ST.xy + globals._MainTex_ST.zw;
    return out;
}
fragment half4 frag(Outputs in [[stage_in]], texture2d<half> _MainTex [[texture(0)]], sampler sampler_MainTex [[sampler(0)]])
{
    return _MainTex.sample(sampler_MainTex, in.texcoord) * half4(in.color);
}
