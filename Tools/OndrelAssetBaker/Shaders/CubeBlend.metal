#include <metal_stdlib>
using namespace metal;
// Cross-fades two cube textures into the face being drawn (Metal): _TexA towards _TexB by
// _value, both read at mip _Level.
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
    float _value;
};
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texturecube<half> _TexA [[texture(0)]], sampler sampler_TexA [[sampler(0)]],
    texturecube<half> _TexB [[texture(1)]], sampler sampler_TexB [[sampler(1)]])
{
    const float4 a = float4(_TexA.sample(sampler_TexA, in.texcoord0, level(globals._Level)));
    const float4 b = float4(_TexB.sample(sampler_TexB, in.texcoord0, level(globals._Level)));
    return half4(mix(a, b, globals._value));
}
