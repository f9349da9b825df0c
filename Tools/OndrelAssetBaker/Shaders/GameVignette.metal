#include <metal_stdlib>
using namespace metal;
// The picture darkened towards its corners by _Intensity and blended there with the
// blurred corners by _Blur (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
    float4 _MainTex_ST;
};
struct FGlobals
{
    float _Intensity;
    float _Blur;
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
    out.texcoord0 = in.texcoord0 * globals._MainTex_ST.xy + globals._MainTex_ST.zw;
    return out;
}
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]], sampler sampler_MainTex [[sampler(0)]], texture2d<half> _VignetteTex [[texture(1)]], sampler sampler_VignetteTex [[sampler(1)]])
{
    float2 uv = in.texcoord0;
    float2 coords = (uv - 0.5) * 2.0;
    float r2 = dot(coords, coords);
    float4 colour = float4(_MainTex.sample(sampler_MainTex, uv));
    float4 blurred = float4(_VignetteTex.sample(sampler_VignetteTex, uv));
    colour.rgb = mix(colour.rgb, blurred.rgb, clamp(globals._Blur * r2, 0.0, 1.0));
    colour.rgb *= 1.0 / (1.0 + globals._Intensity * r2);
    return half4(colour);
}
