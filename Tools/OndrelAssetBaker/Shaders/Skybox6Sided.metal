#include <metal_stdlib>
using namespace metal;
// The six-sided sky: one vertex function for every face and one fragment function per face,
// each drawing its face texture tinted by _Tint (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
};
struct FGlobals
{
    float4 _Tint;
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
    out.texcoord0 = in.texcoord0;
    return out;
}
fragment half4 fragFront(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _FrontTex [[texture(0)]], sampler sampler_FrontTex [[sampler(0)]])
{
    return half4(float4(_FrontTex.sample(sampler_FrontTex, in.texcoord0)) * globals._Tint);
}
fragment half4 fragBack(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _BackTex [[texture(0)]], sampler sampler_BackTex [[sampler(0)]])
{
    return half4(float4(_BackTex.sample(sampler_BackTex, in.texcoord0)) * globals._Tint);
}
fragment half4 fragLeft(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _LeftTex [[texture(0)]], sampler sampler_LeftTex [[sampler(0)]])
{
    return half4(float4(_LeftTex.sample(sampler_LeftTex, in.texcoord0)) * globals._Tint);
}
fragment half4 fragRight(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _RightTex [[texture(0)]], sampler sampler_RightTex [[sampler(0)]])
{
    return half4(float4(_RightTex.sample(sampler_RightTex, in.texcoord0)) * globals._Tint);
}
fragment half4 fragUp(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _UpTex [[texture(0)]], sampler sampler_UpTex [[sampler(0)]])
{
    return half4(float4(_UpTex.sample(sampler_UpTex, in.texcoord0)) * globals._Tint);
}
fragment half4 fragDown(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _DownTex [[texture(0)]], sampler sampler_DownTex [[sampler(0)]])
{
    return half4(float4(_DownTex.sample(sampler_DownTex, in.texcoord0)) * globals._Tint);
}
