// The default lit surface in the legacy deferred path's final pass: the texture times the colour,
// lit by the light buffer (2^-light, decoded) and the ambient spherical harmonics (OpenGL ES 2).
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
uniform highp vec4 ondrel_SHAr;
uniform highp vec4 ondrel_SHAg;
uniform highp vec4 ondrel_SHAb;
attribute highp vec4 in_POSITION0;
attribute highp vec3 in_NORMAL0;
attribute highp vec4 in_TEXCOORD0;
varying mediump vec3 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    highp vec4 n1 = vec4(normalize((hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_NORMAL0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_NORMAL0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_NORMAL0.z).xyz), 1.0);
    vs_COLOR0 = max(vec3(dot(ondrel_SHAr, n1), dot(ondrel_SHAg, n1), dot(ondrel_SHAb, n1)), vec3(0.0));
    vs_TEXCOORD0 = in_TEXCOORD0.xy;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _Color;
uniform highp vec4 _ScreenParams;
uniform lowp sampler2D _MainTex;
uniform highp sampler2D _LightBuffer;
varying mediump vec3 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec3 light = -log2(max(texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb, vec3(1.0 / 1024.0)));
    mediump vec4 albedo = texture2D(_MainTex, vs_TEXCOORD0) * _Color;
    gl_FragColor = vec4(albedo.rgb * (light + vs_COLOR0), albedo.a);
}
#endif
