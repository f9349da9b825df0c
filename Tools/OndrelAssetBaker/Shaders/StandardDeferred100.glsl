// The default lit surface into the G-buffer (OpenGL ES 2): with multiple render targets
// (GL_EXT_draw_buffers) the four targets as on OpenGL ES 3; without them the first only, where the
// deferred path does not run and the camera draws forward.
#ifdef VERTEX
attribute highp vec4 in_POSITION0;
attribute highp vec3 in_NORMAL0;
attribute highp vec4 in_TEXCOORD0;
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
uniform highp vec4 ondrel_SHAr;
uniform highp vec4 ondrel_SHAg;
uniform highp vec4 ondrel_SHAb;
varying highp vec3 vs_NORMAL0;
varying mediump vec3 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    highp vec3 n = normalize((hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_NORMAL0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_NORMAL0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_NORMAL0.z).xyz);
    highp vec4 n1 = vec4(n, 1.0);
    vs_NORMAL0 = n;
    vs_COLOR0 = max(vec3(dot(ondrel_SHAr, n1), dot(ondrel_SHAg, n1), dot(ondrel_SHAb, n1)), vec3(0.0));
    vs_TEXCOORD0 = in_TEXCOORD0.xy;
}
#endif
#ifdef FRAGMENT
#extension GL_EXT_draw_buffers : enable
precision mediump float;
uniform mediump vec4 _Color;
uniform lowp sampler2D _MainTex;
varying highp vec3 vs_NORMAL0;
varying mediump vec3 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
void main()
{
    mediump vec3 albedo = (texture2D(_MainTex, vs_TEXCOORD0) * _Color).rgb;
#ifdef GL_EXT_draw_buffers
    gl_FragData[0] = vec4(albedo, 1.0);
    gl_FragData[1] = vec4(0.04, 0.04, 0.04, 0.0);
    gl_FragData[2] = vec4(normalize(vs_NORMAL0) * 0.5 + 0.5, 1.0);
    gl_FragData[3] = vec4(exp2(-albedo * vs_COLOR0), 1.0);
#else
    gl_FragColor = vec4(albedo, 1.0);
#endif
}
#endif
