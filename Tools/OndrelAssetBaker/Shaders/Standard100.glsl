// The default lit surface: the texture times the colour, lit per vertex by the ambient
// spherical harmonics, the main directional light and four vertex lights (OpenGL ES 2).
#ifdef VERTEX
attribute highp vec4 in_POSITION0;
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
attribute highp vec3 in_NORMAL0;
attribute highp vec4 in_TEXCOORD0;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 ondrel_SHAr;
uniform highp vec4 ondrel_SHAg;
uniform highp vec4 ondrel_SHAb;
uniform highp vec4 ondrel_SHBr;
uniform highp vec4 ondrel_SHBg;
uniform highp vec4 ondrel_SHBb;
uniform highp vec4 ondrel_SHC;
uniform highp vec4 ondrel_4LightPosX0;
uniform highp vec4 ondrel_4LightPosY0;
uniform highp vec4 ondrel_4LightPosZ0;
uniform highp vec4 ondrel_4LightAtten0;
uniform highp vec4 ondrel_LightColor[8];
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
    // Ambient from the nine spherical-harmonics coefficients.
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 light = vec3(dot(ondrel_SHAr, n1), dot(ondrel_SHAg, n1), dot(ondrel_SHAb, n1));
    highp vec4 q = n.xyzz * n.yzzx;
    light += vec3(dot(ondrel_SHBr, q), dot(ondrel_SHBg, q), dot(ondrel_SHBb, q));
    light += ondrel_SHC.rgb * (n.x * n.x - n.y * n.y);
    light = max(light, vec3(0.0));
    // The main directional light.
    light += _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    // Four vertex lights.
    highp vec4 toX = ondrel_4LightPosX0 - world.x;
    highp vec4 toY = ondrel_4LightPosY0 - world.y;
    highp vec4 toZ = ondrel_4LightPosZ0 - world.z;
    highp vec4 lengthSq = max(toX * toX + toY * toY + toZ * toZ, vec4(1e-6));
    highp vec4 ndotl = max(vec4(0.0), (toX * n.x + toY * n.y + toZ * n.z) * inversesqrt(lengthSq));
    highp vec4 diffuse = ndotl / (1.0 + lengthSq * ondrel_4LightAtten0);
    light += ondrel_LightColor[0].rgb * diffuse.x + ondrel_LightColor[1].rgb * diffuse.y + ondrel_LightColor[2].rgb * diffuse.z +
        ondrel_LightColor[3].rgb * diffuse.w;
    vs_COLOR0 = light;
    vs_TEXCOORD0 = in_TEXCOORD0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform mediump vec4 _Color;
varying mediump vec3 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
void main()
{
    mediump vec4 albedo = texture2D(_MainTex, vs_TEXCOORD0) * _Color;
    gl_FragColor = vec4(albedo.rgb * vs_COLOR0, albedo.a);
}
#endif
