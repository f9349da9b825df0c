#version 300 es
// One face of the six-sided sky: the face texture "_FrontTex" tinted by "_Tint" (OpenGL ES 3).
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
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
    vs_TEXCOORD0 = in_TEXCOORD0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(std140) uniform FGlobals {
    mediump vec4 _Tint;
};
uniform lowp sampler2D _FrontTex;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = texture(_FrontTex, vs_TEXCOORD0) * _Tint;
}
#endif
