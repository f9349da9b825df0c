#include <metal_stdlib>
using namespace metal;
// GUI rounded rectangles: the texture times the vertex colour, its alpha the rounded rectangle's
// coverage less its inside's when a border is drawn (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
    float4 _MainTex_ST;
};
struct FGlobals
{
    float _Rect[4];
    float _CornerRadiuses[4];
    float _BorderWidths[4];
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
    float2 guiPosition;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    out.position = globals.ondrel_MatrixVP * (globals.ondrel_ObjectToWorld * in.position);
    out.color = in.color;
    out.texcoord = in.texcoord * globals._MainTex_ST.xy + globals._MainTex_ST.zw;
    out.guiPosition = in.position.xy;
    return out;
}
// Signed distance from p (from the box's top-left corner, y downwards) to a box of `size` whose
// corners have the radii (top left, top right, bottom right, bottom left): negative inside.
static float RoundedBoxDistance(float2 p, float2 size, float4 radii)
{
    float2 halfSize = size * 0.5;
    float2 c = p - halfSize;
    float r = c.x < 0.0 ? (c.y < 0.0 ? radii.x : radii.w) : (c.y < 0.0 ? radii.y : radii.z);
    float2 q = abs(c) - halfSize + float2(r);
    return length(max(q, float2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]],
    sampler sampler_MainTex [[sampler(0)]])
{
    float2 size = float2(globals._Rect[2], globals._Rect[3]);
    float2 p = in.guiPosition - float2(globals._Rect[0], globals._Rect[1]);
    float4 radii = float4(globals._CornerRadiuses[0], globals._CornerRadiuses[1], globals._CornerRadiuses[2], globals._CornerRadiuses[3]);
    float4 widths = float4(globals._BorderWidths[0], globals._BorderWidths[1], globals._BorderWidths[2], globals._BorderWidths[3]);
    float coverage = clamp(0.5 - RoundedBoxDistance(p, size, radii), 0.0, 1.0);
    float2 innerSize = size - float2(widths.x + widths.z, widths.y + widths.w);
    if (innerSize.x > 0.0 && innerSize.y > 0.0)
    {
        float4 innerRadii = max(radii - float4(max(widths.x, widths.y), max(widths.z, widths.y), max(widths.z, widths.w), max(widths.x, widths.w)), float4(0.0));
        coverage *= 1.0 - clamp(0.5 - RoundedBoxDistance(p - widths.xy, innerSize, innerRadii), 0.0, 1.0);
    }
    float4 colour = float4(_MainTex.sample(sampler_MainTex, in.texcoord)) * in.color;
    colour.a *= coverage;
    return half4(colour);
}
