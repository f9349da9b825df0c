#version 300 es
// A five-tap blur along _Offsets (texture units): one direction of the corner blur (OpenGL ES 3).
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
    vec4 _MainTex_ST;
};
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    vs_TEXCOORD0 = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(std140) uniform FGlobals {
    highp vec4 _Offsets;
};
uniform lowp sampler2D _MainTex;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp vec2 uv = vs_TEXCOORD0;
    highp vec2 offset = _Offsets.xy;
    mediump vec4 colour = 0.4 * texture(_MainTex, uv) + 0.15 * (texture(_MainTex, uv + offset) + texture(_MainTex, uv - offset)) +
        0.15 * (texture(_MainTex, uv + 2.0 * offset) + texture(_MainTex, uv - 2.0 * offset));
    SV_Target0 = colour;
}
#endif
