#include <metal_stdlib>
using namespace metal;
// Canvas graphics: the texture (plus _TextureSampleAdd, which makes an alpha-only texture such as a
// font's atlas white) times the vertex colour and the material's colour, cut to _ClipRect (canvas
// space; the canvas sets it unbounded when nothing clips) (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
};
struct FGlobals
{
    float4 _Color;
    float4 _TextureSampleAdd;
    float4 _ClipRect;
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
    float2 canvasPosition;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    out.position = globals.ondrel_MatrixVP * (globals.ondrel_ObjectToWorld * in.position);
    out.color = in.color;
    out.texcoord = in.texcoord;
    out.canvasPosition = in.position.xy;
    return out;
}
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]],
    sampler sampler_MainTex [[sampler(0)]])
{
    float4 colour = in.color * globals._Color * (float4(_MainTex.sample(sampler_MainTex, in.texcoord)) + globals._TextureSampleAdd);
    float2 inside = step(globals._ClipRect.xy, in.canvasPosition) * step(in.canvasPosition, globals._ClipRect.zw);
    colour.a *= inside.x * inside.y;
    return half4(colour);
}
