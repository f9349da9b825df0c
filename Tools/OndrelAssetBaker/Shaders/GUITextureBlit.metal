#include <metal_stdlib>
using namespace metal;
// GUI textures written without blending: the texture (its content part, _MainTex_ST) times the
// vertex colour, only where the clip texture at the clip matrix's mapping lies inside the clip
// rect (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixV;
    float4x4 ondrel_MatrixVP;
    float4x4 ondrel_GUIClipTextureMatrix;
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
    float2 clipcoord;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    const float4 world = globals.ondrel_ObjectToWorld * in.position;
    out.position = globals.ondrel_MatrixVP * world;
    out.color = in.color;
    out.texcoord = in.texcoord * globals._MainTex_ST.xy + globals._MainTex_ST.zw;
    out.clipcoord = (globals.ondrel_GUIClipTextureMatrix * (globals.ondrel_MatrixV * world)).xy;
    return out;
}
fragment half4 frag(Outputs in [[stage_in]], texture2d<half> _MainTex [[texture(0)]], sampler sampler_MainTex [[sampler(0)]],
    texture2d<half> _GUIClipTexture [[texture(1)]], sampler sampler_GUIClipTexture [[sampler(1)]])
{
    const half4 colour = _MainTex.sample(sampler_MainTex, in.texcoord) * half4(in.color);
    if (_GUIClipTexture.sample(sampler_GUIClipTexture, in.clipcoord).a < 0.5h)
        discard_fragment();
    return colour;
}
