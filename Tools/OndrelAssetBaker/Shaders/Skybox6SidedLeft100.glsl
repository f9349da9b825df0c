// One face of the six-sided sky: the face texture "_LeftTex" tinted by "_Tint" (OpenGL ES 2).
#ifdef VERTEX
attribute highp vec4 in_POSITION0;
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
attribute highp vec4 in_TEXCOORD0;
varying highp vec2 vs_TEXCOORD0;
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
uniform mediump vec4 _Tint;
uniform lowp sampler2D _LeftTex;
varying highp vec2 vs_TEXCOORD0;
void main()
{
    gl_FragColor = texture2D(_LeftTex, vs_TEXCOORD0) * _Tint;
}
#endif
