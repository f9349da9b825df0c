#include <metal_stdlib>
using namespace metal;
// Lateral chromatic aberration: green and blue shifted towards the centre, more so at the corners (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
    float4 _MainTex_ST;
};
struct FGlobals
{
    float4 _MainTex_TexelSize;
    float _ChromaticAberration;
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
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]], sampler sampler_MainTex [[sampler(0)]])
{
    float2 uv = in.texcoord0;
    float2 coords = (uv - 0.5) * 2.0;
    float2 shift = coords * dot(coords, coords) * globals._ChromaticAberration * 4.0 * globals._MainTex_TexelSize.xy;
    float4 colour = float4(_MainTex.sample(sampler_MainTex, uv));
    colour.g = float4(_MainTex.sample(sampler_MainTex, uv - shift)).g;
    colour.b = float4(_MainTex.sample(sampler_MainTex, uv - 2.0 * shift)).b;
    return half4(colour);
}
