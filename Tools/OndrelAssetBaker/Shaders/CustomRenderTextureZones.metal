#include <metal_stdlib>
using namespace metal;
// A custom render texture's update zones filled with _Color (Metal). Vertex v belongs to zone
// v / 6 of the batch and is corner v % 6 of its two triangles; the zone's rectangle is turned
// about its centre (counter-clockwise by the rotation in degrees) in pixels.
struct VGlobals
{
    float4 CustomRenderTextureCenters[16];
    float4 CustomRenderTextureSizesAndRotations[16];
    float4 CustomRenderTextureParameters;
    float4 _CustomRenderTextureInfo;
};
struct FGlobals
{
    float4 _Color;
};
struct Outputs
{
    float4 position [[position]];
};
vertex Outputs vert(uint vertexID [[vertex_id]], constant VGlobals& globals [[buffer(0)]])
{
    const float2 corners[6] = {float2(-0.5, -0.5), float2(0.5, -0.5), float2(-0.5, 0.5), float2(-0.5, 0.5), float2(0.5, -0.5), float2(0.5, 0.5)};
    const uint zone = vertexID / 6;
    const float2 size = globals._CustomRenderTextureInfo.xy;
    const float2 toPixels = globals.CustomRenderTextureParameters.x > 0.5 ? float2(1.0) : size;
    const float4 centre = globals.CustomRenderTextureCenters[zone];
    const float4 sizeAndRotation = globals.CustomRenderTextureSizesAndRotations[zone];
    const float angle = sizeAndRotation.w * (M_PI_F / 180.0);
    const float2 local = corners[vertexID - zone * 6] * sizeAndRotation.xy * toPixels;
    const float2 turned = float2(local.x * cos(angle) - local.y * sin(angle), local.x * sin(angle) + local.y * cos(angle));
    Outputs out;
    out.position = float4((centre.xy * toPixels + turned) / max(size, float2(1.0)) * 2.0 - 1.0, 0.0, 1.0);
    return out;
}
fragment half4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]])
{
    return half4(globals._Color);
}
