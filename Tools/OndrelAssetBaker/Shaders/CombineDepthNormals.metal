#include <metal_stdlib>
using namespace metal;
// The G-buffer's world normals and the depth texture as the depth-normals encoding (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
};
struct FGlobals
{
    float4 _ZBufferParams;
    float4 _ScreenParams;
    float4 _ProjectionParams;
    float4x4 ondrel_WorldToCamera;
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
fragment float4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<float> _CameraDepthTexture [[texture(0)]],
    sampler sampler_CameraDepthTexture [[sampler(0)]], texture2d<float> _CameraGBufferTexture2 [[texture(1)]],
    sampler sampler_CameraGBufferTexture2 [[sampler(1)]])
{
    float2 uv = in.position.xy / globals._ScreenParams.xy;
    float depth01 = globals._ProjectionParams.w / (globals._ZBufferParams.z * _CameraDepthTexture.sample(sampler_CameraDepthTexture, uv).r + globals._ZBufferParams.w);
    float3 worldNormal = _CameraGBufferTexture2.sample(sampler_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0;
    float3 n = normalize((globals.ondrel_WorldToCamera * float4(worldNormal, 0.0)).xyz);
    // Camera space looks along +z; the encoding's view space along -z.
    n.z = -n.z;
    const float scale = 1.7777;
    float2 projected = n.xy / (n.z + 1.0) / scale * 0.5 + 0.5;
    float2 split = fract(float2(1.0, 255.0) * clamp(depth01, 0.0, 0.999));
    split.x -= split.y / 255.0;
    return float4(projected, split);
}
