#include <metal_stdlib>
using namespace metal;
// Lateral and axial chromatic aberration: the lateral shift, then red and blue blurred
// along the diagonal by _BlurDistance texels, by brightness (_Luminance) and towards the corners (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
    float4 _MainTex_ST;
};
struct FGlobals
{
    float4 _MainTex_TexelSize;
    float _ChromaticAberration;
    float _AxialAberration;
    float4 _BlurDistance;
    float _Luminance;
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
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]], sampler sampler_MainTex [[sampler(0)]])
{
    float2 uv = in.texcoord0;
    float2 coords = (uv - 0.5) * 2.0;
    float r2 = dot(coords, coords);
    float2 texel = globals._MainTex_TexelSize.xy;
    float2 shift = coords * r2 * globals._ChromaticAberration * 4.0 * texel;
    float4 colour = float4(_MainTex.sample(sampler_MainTex, uv));
    colour.g = float4(_MainTex.sample(sampler_MainTex, uv - shift)).g;
    colour.b = float4(_MainTex.sample(sampler_MainTex, uv - 2.0 * shift)).b;
    float4 blurred = 0.5 * (float4(_MainTex.sample(sampler_MainTex, uv + texel * globals._BlurDistance.x)) + float4(_MainTex.sample(sampler_MainTex, uv + texel * globals._BlurDistance.y)));
    float luma = dot(colour.rgb, float3(0.22, 0.707, 0.071));
    float weight = clamp(luma * min(globals._Luminance, 10000.0), 0.0, 1.0);
    float amount = clamp(globals._AxialAberration * weight * r2, 0.0, 1.0);
    colour.rb = mix(colour.rb, blurred.rb, amount);
    return half4(colour);
}
