#include <metal_stdlib>
using namespace metal;
// The camera's motion over a full-screen quad: each pixel's world position from the depth texture
// along its ray (the quad's normals), through the previous and the current non-jittered
// view-projections; the depth it read is its depth, for a texture with a depth buffer of its own
// (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
};
struct FGlobals
{
    float4 _ZBufferParams;
    float4 _ScreenParams;
    float4x4 ondrel_CameraToWorld;
    float4x4 _PreviousVP;
    float4x4 _NonJitteredVP;
};
struct Inputs
{
    float4 position [[attribute(0)]];
    float3 normal [[attribute(1)]];
};
struct Outputs
{
    float4 position [[position]];
    float3 ray;
};
struct Motion
{
    float4 motion [[color(0)]];
    float depth [[depth(any)]];
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    out.position = globals.ondrel_MatrixVP * (globals.ondrel_ObjectToWorld * in.position);
    out.ray = in.normal;
    return out;
}
fragment Motion frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]], texture2d<float> _CameraDepthTexture [[texture(0)]],
    sampler sampler_CameraDepthTexture [[sampler(0)]])
{
    float stored = _CameraDepthTexture.sample(sampler_CameraDepthTexture, in.position.xy / globals._ScreenParams.xy).r;
    float depth = 1.0 / (globals._ZBufferParams.z * stored + globals._ZBufferParams.w);
    float4 view = float4(in.ray.xy * (depth / in.ray.z), depth, 1.0);
    float4 world = globals.ondrel_CameraToWorld * view;
    float4 current = globals._NonJitteredVP * world;
    float4 previous = globals._PreviousVP * world;
    Motion out;
    out.motion = float4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);
    out.depth = stored;
    return out;
}
