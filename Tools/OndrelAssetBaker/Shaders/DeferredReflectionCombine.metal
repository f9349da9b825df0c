#include <metal_stdlib>
using namespace metal;
// The reflections texture into the emission buffer: as 2^-light when the buffer multiplies
// ("_SrcBlend" 2), else added as it is (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
};
struct FGlobals
{
    float4 _ScreenParams;
    float _SrcBlend;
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
fragment float4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<float> _CameraReflectionsTexture [[texture(0)]],
    sampler sampler_CameraReflectionsTexture [[sampler(0)]])
{
    float3 reflection = _CameraReflectionsTexture.sample(sampler_CameraReflectionsTexture, in.position.xy / globals._ScreenParams.xy).rgb;
    return globals._SrcBlend == 2.0 ? float4(exp2(-reflection), 1.0) : float4(reflection, 1.0);
}
