#include <metal_stdlib>
using namespace metal;

struct Varyings
{
    float4 position [[position]];
    float4 color;
};

struct FGlobals
{
    float4 _Color;
};

fragment half4 frag(Varyings in [[stage_in]], constant FGlobals& globals [[buffer(0)]])
{
    return half4(in.color * globals._Color);
}
