#version 300 es
#ifdef VERTEX
struct Light { vec4 color; vec4 direction; };
layout(std140) uniform VGlobals {
    vec4 _Tint;
    Light _Lights[2];
    vec4 hlslcc_mtx4x4ondrel_MatrixV[4];
};
layout(std140) uniform OndrelInstancing_Props {
    vec4 _InstanceColor[4];
};
uniform vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4_Bones[8];
uniform vec4 _Offsets[8];
uniform float _Scale;
uniform ivec2 _Steps;
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
out highp vec4 vs_TEXCOORD0;
void main()
{
    vec4 p = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[3] + hlslcc_mtx4x4_Bones[7];
    p += hlslcc_mtx4x4ondrel_MatrixV[1] * _Scale + _Offsets[7] + _Lights[0].color + _Lights[1].direction + _Tint;
    p += _InstanceColor[gl_InstanceID & 3] + vec4(float(_Steps.x + _Steps.y));
    gl_Position = p;
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _DetailTex;
uniform highp sampler2DShadow hlslcc_zcmp_ShadowMap;
uniform vec4 _Color;
in highp vec4 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0.xy) * texture(_DetailTex, vs_TEXCOORD0.zw) * _Color;
    SV_Target0.x += texture(hlslcc_zcmp_ShadowMap, vs_TEXCOORD0.xyz);
}
#endif
