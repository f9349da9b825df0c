// GUI text masked by the clip rect: the vertex colour times _Color, its alpha the atlas's
// coverage times the clip texture's alpha at the clip matrix's mapping of the view-space
// position (OpenGL ES 2).
#ifdef VERTEX
attribute highp vec4 in_POSITION0;
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixV[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_GUIClipTextureMatrix[4];
attribute mediump vec4 in_COLOR0;
attribute highp vec4 in_TEXCOORD0;
varying mediump vec4 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
varying highp vec2 vs_TEXCOORD1;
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
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
uniform mediump vec4 _Color;
varying mediump vec4 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
varying highp vec2 vs_TEXCOORD1;
void main()
{
    mediump vec4 colour = vs_COLOR0 * _Color;
    gl_FragColor = vec4(colour.rgb, colour.a * texture2D(_MainTex, vs_TEXCOORD0).a * texture2D(_GUIClipTexture, vs_TEXCOORD1).a);
}
#endif
