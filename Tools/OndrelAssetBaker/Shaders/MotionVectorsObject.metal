#include <metal_stdlib>
using namespace metal;
// An object's motion: where its vertex is now against where it was last frame, both through the
// non-jittered view-projections, in viewport units (Metal).
struct VGlobals
{
    float4x4 ondrel_ObjectToWorld;
    float4x4 ondrel_MatrixVP;
    float4x4 _PreviousM;
    float4x4 _PreviousVP;
    float4x4 _NonJitteredVP;
    float _MotionVectorDepthBias;
};
struct FGlobals
{
    float _ForceNoMotion;
};
struct Inputs
{
    float4 position [[attribute(0)]];
};
struct Outputs
{
    float4 position [[position]];
    float4 current;
    float4 previous;
};
vertex Outputs vert(Inputs in [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    Outputs out;
    float4 world = globals.ondrel_ObjectToWorld * in.position;
    out.position = globals.ondrel_MatrixVP * world;
    out.position.z += globals._MotionVectorDepthBias * out.position.w;
    out.current = globals._NonJitteredVP * world;
    out.previous = globals._PreviousVP * (globals._PreviousM * in.position);
    return out;
}
fragment float4 frag(Outputs in [[stage_in]], constant FGlobals& globals [[buffer(0)]])
{
    float2 motion = (in.current.xy / in.current.w - in.previous.xy / in.previous.w) * 0.5;
    return float4(globals._ForceNoMotion > 0.5 ? float2(0.0) : motion, 0.0, 1.0);
}
