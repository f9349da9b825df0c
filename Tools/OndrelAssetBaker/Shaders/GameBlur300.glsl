#version 300 es
// The average of four taps around each texel: the blur effect's downsample and cone passes (OpenGL ES 3).
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
};
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
in highp vec4 in_TEXCOORD1;
in highp vec4 in_TEXCOORD2;
in highp vec4 in_TEXCOORD3;
out highp vec2 vs_TEXCOORD0;
out highp vec2 vs_TEXCOORD1;
out highp vec2 vs_TEXCOORD2;
out highp vec2 vs_TEXCOORD3;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    vs_TEXCOORD0 = in_TEXCOORD0.xy;
    vs_TEXCOORD1 = in_TEXCOORD1.xy;
    vs_TEXCOORD2 = in_TEXCOORD2.xy;
    vs_TEXCOORD3 = in_TEXCOORD3.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
in highp vec2 vs_TEXCOORD0;
in highp vec2 vs_TEXCOORD1;
in highp vec2 vs_TEXCOORD2;
in highp vec2 vs_TEXCOORD3;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = 0.25 * (texture(_MainTex, vs_TEXCOORD0) + texture(_MainTex, vs_TEXCOORD1) + texture(_MainTex, vs_TEXCOORD2) + texture(_MainTex, vs_TEXCOORD3));
}
#endif
