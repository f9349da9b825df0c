#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
uniform highp vec4 _MainTex_ST;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * _glesVertex.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * _glesVertex.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * _glesVertex.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * _glesVertex.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _Scale;
uniform highp vec4 _Bias;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_FragColor = texture2D(_MainTex, xlv_TEXCOORD0) * _Scale + _Bias;
}
#endif
