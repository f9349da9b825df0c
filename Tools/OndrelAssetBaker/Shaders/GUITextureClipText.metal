#include <metal_stdlib>
using namespace metal;
// GUI text masked by the clip rect: the vertex colour times _Color, its alpha the atlas's
// coverage times the clip texture's alpha at the clip matrix's mapping of the view-space
// position (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixV;
    float4x4 ondrel_MatrixVP;
    float4x4 ondrel_GUIClipTextureMatrix;
};
struct FGlobals
{
    float4 _Color;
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
    float2 clipcoord;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    const float4 world = globals.ondrel_ObjectToWorld * in.position;
    out.position = globals.ondrel_MatrixVP * world;
    out.color = in.color;
    out.texcoord = in.texcoord;
    out.clipcoord = (globals.ondrel_GUIClipTextureMatrix * (globals.ondrel_MatrixV * world)).xy;
    return out;
}
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]],
    sampler sampler_MainTex [[sampler(0)]], texture2d<half> _GUIClipTexture [[texture(1)]], sampler sampler_GUIClipTexture [[sampler(1)]])
{
    const float4 colour = in.color * globals._Color;
    return half4(half3(colour.rgb),
        half(colour.a) * _MainTex.sample(sampler_MainTex, in.texcoord).a * _GUIClipTexture.sample(sampler_GUIClipTexture, in.clipcoord).a);
}
