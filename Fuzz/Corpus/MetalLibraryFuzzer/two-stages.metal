#define XLT_REMAP_I 1
#define XLT_REMAP_O 1
#include <metal_stdlib>
using namespace metal;
struct V { float4 p [[position]]; };
vertex V vs_main(uint id [[vertex_id]]) { V v; v.p = float4(0); return v; }
fragment half4 fs_main(V in [[stage_in]]) { return half4(1); }
