#version 300 es
// GUI text masked by the clip rect: the vertex colour times _Color, its alpha the atlas's
// coverage times the clip texture's alpha at the clip matrix's mapping of the view-space
// position (OpenGL ES 3).
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixV[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
    vec4 hlslcc_mtx4x4ondrel_GUIClipTextureMatrix[4];
};
in highp vec4 in_POSITION0;
in mediump vec4 in_COLOR0;
in highp vec4 in_TEXCOORD0;
out mediump vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
out highp vec2 vs_TEXCOORD1;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    highp vec4 eye = hlslcc_mtx4x4ondrel_MatrixV[0] * world.x + hlslcc_mtx4x4ondrel_MatrixV[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixV[2] * world.z + hlslcc_mtx4x4ondrel_MatrixV[3] * world.w;
    highp vec4 clip = hlslcc_mtx4x4ondrel_GUIClipTextureMatrix[0] * eye.x + hlslcc_mtx4x4ondrel_GUIClipTextureMatrix[1] * eye.y +
        hlslcc_mtx4x4ondrel_GUIClipTextureMatrix[2] * eye.z + hlslcc_mtx4x4ondrel_GUIClipTextureMatrix[3] * eye.w;
    vs_COLOR0 = in_COLOR0;
    vs_TEXCOORD0 = in_TEXCOORD0.xy;
    vs_TEXCOORD1 = clip.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(std140) uniform FGlobals {
    vec4 _Color;
};
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
in mediump vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
in highp vec2 vs_TEXCOORD1;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    mediump vec4 colour = vs_COLOR0 * _Color;
    SV_Target0 = vec4(colour.rgb, colour.a * texture(_MainTex, vs_TEXCOORD0).a * texture(_GUIClipTexture, vs_TEXCOORD1).a);
}
#endif
