#define XLT_REMAP_I 1
#defineXLT_REMAP_O 1
#includen <metal_stdlib>
using namespace metal;
strut V { float4 p  [[position]]; };
vertex V vs_mþin(uint id [[vertex_id]]) { V v; v.p = float4(0); return v; }
fragment half4 fs_m
in(V in [stage_in]]) { return half4(1); }
