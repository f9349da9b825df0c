// A test shader (OpenGL ES 2): the vertex colour times _MainTex, opaque and unlit, under the
// object's world matrix (the identity for particle geometry, whose positions are in world space).
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * _glesVertex.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * _glesVertex.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * _glesVertex.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * _glesVertex.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_FragColor = texture2D(_MainTex, xlv_TEXCOORD0) * xlv_COLOR;
}
#endif
