// The average of four taps around each texel: the blur effect's downsample and cone passes (OpenGL ES 2).
#ifdef VERTEX
attribute highp vec4 in_POSITION0;
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
attribute highp vec4 in_TEXCOORD0;
attribute highp vec4 in_TEXCOORD1;
attribute highp vec4 in_TEXCOORD2;
attribute highp vec4 in_TEXCOORD3;
varying highp vec2 vs_TEXCOORD0;
varying highp vec2 vs_TEXCOORD1;
varying highp vec2 vs_TEXCOORD2;
varying highp vec2 vs_TEXCOORD3;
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
varying highp vec2 vs_TEXCOORD0;
varying highp vec2 vs_TEXCOORD1;
varying highp vec2 vs_TEXCOORD2;
varying highp vec2 vs_TEXCOORD3;
void main()
{
    gl_FragColor = 0.25 * (texture2D(_MainTex, vs_TEXCOORD0) + texture2D(_MainTex, vs_TEXCOORD1) + texture2D(_MainTex, vs_TEXCOORD2) + texture2D(_MainTex, vs_TEXCOORD3));
}
#endif
