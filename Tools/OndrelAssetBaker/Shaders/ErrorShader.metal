#include <metal_stdlib>
using namespace metal;
// What a shader that cannot run draws: magenta (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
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
fragment half4 frag(Outputs in [[stage_in]])
{
    return half4(1.0h, 0.0h, 1.0h, 1.0h);
}
