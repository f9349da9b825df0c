#include <metal_stdlib>
using namespace metal;
// Blurs one mip level of a cube texture into the next level of a face (Metal): the reflection of
// rough surfaces. _Level is the source level, _Texel its texel size on a face of edge 2.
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
    float _Texel;
    float _Level;
    float _Scale;
    float _Radius;
};
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texturecube<half> _MainTex [[texture(0)]], sampler sampler_MainTex [[sampler(0)]])
{
    // A 5 x 5 grid of directions across the pixel direction with binomial weights: a convex mix
    // of the source, so the blurred face never leaves the colours it was made from.
    const float3 n = normalize(in.texcoord0);
    const float3 up = abs(n.y) < 0.999 ? float3(0.0, 1.0, 0.0) : float3(1.0, 0.0, 0.0);
    const float3 t = normalize(cross(up, n));
    const float3 b = cross(n, t);
    const float spread = globals._Texel * globals._Scale * globals._Radius;
    float4 sum = float4(0.0);
    float total = 0.0;
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
        {
            const float w = (3.0 - abs(float(i))) * (3.0 - abs(float(j)));
            const float3 d = n + (t * float(i) + b * float(j)) * (spread * 0.5);
            sum += float4(_MainTex.sample(sampler_MainTex, d, level(globals._Level))) * w;
            total += w;
        }
    return half4(sum / total);
}
