#version 300 es
// Lateral and axial chromatic aberration: the lateral shift, then red and blue blurred
// along the diagonal by _BlurDistance texels, by brightness (_Luminance) and towards the corners (OpenGL ES 3).
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
    vec4 _MainTex_ST;
};
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    vs_TEXCOORD0 = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(std140) uniform FGlobals {
    highp vec4 _MainTex_TexelSize;
    highp float _ChromaticAberration;
    highp float _AxialAberration;
    highp vec4 _BlurDistance;
    highp float _Luminance;
};
uniform lowp sampler2D _MainTex;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp vec2 uv = vs_TEXCOORD0;
    highp vec2 coords = (uv - 0.5) * 2.0;
    highp float r2 = dot(coords, coords);
    highp vec2 texel = _MainTex_TexelSize.xy;
    highp vec2 shift = coords * r2 * _ChromaticAberration * 4.0 * texel;
    mediump vec4 colour = texture(_MainTex, uv);
    colour.g = texture(_MainTex, uv - shift).g;
    colour.b = texture(_MainTex, uv - 2.0 * shift).b;
    mediump vec4 blurred = 0.5 * (texture(_MainTex, uv + texel * _BlurDistance.x) + texture(_MainTex, uv + texel * _BlurDistance.y));
    highp float luma = dot(colour.rgb, vec3(0.22, 0.707, 0.071));
    highp float weight = clamp(luma * min(_Luminance, 10000.0), 0.0, 1.0);
    highp float amount = clamp(_AxialAberration * weight * r2, 0.0, 1.0);
    colour.rb = mix(colour.rb, blurred.rb, amount);
    SV_Target0 = colour;
}
#endif
