#include <metal_stdlib>
using namespace metal;
// Copies one mip level of a cube texture into the face being drawn (Metal): the quad's texture
// coordinate is the cube direction of the face's pixel.
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
};
struct Inputs
{
    float4 position [[attribute(0)]];
    float3 texcoord0 [[attribute(3)]];
};
struct Outputs
{
    float4 position [[position]];
    float3 texcoord0;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    out.position = globals.ondrel_MatrixVP * (globals.ondrel_ObjectToWorld * in.position);
    out.texcoord0 = in.texcoord0;
    return out;
}
struct FGlobals
{
    float _Level;
};
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texturecube<half> _MainTex [[texture(0)]], sampler sampler_MainTex [[sampler(0)]])
{
    return _MainTex.sample(sampler_MainTex, in.texcoord0, level(globals._Level));
}
