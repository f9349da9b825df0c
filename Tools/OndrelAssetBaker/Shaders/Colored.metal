#include <metal_stdlib>
using namespace metal;
// Vertex colour tinted by the material's colour (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
};
struct FGlobals
{
    float4 _Color;
};
struct Inputs
{
    float4 position [[attribute(0)]];
    float4 color [[attribute(2)]];
};
struct Outputs
{
    float4 position [[position]];
    float4 color;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    out.position = globals.ondrel_MatrixVP * (globals.ondrel_ObjectToWorld * in.position);
    out.color = in.color;
    return out;
}
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]])
{
    return half4(in.color * globals._Color);
}
