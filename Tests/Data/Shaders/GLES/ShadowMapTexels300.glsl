#version 300 es
// A full-frame triangle that shows a comparing shadow map texel for pixel: white where the
// stored depth is at or behind "_Reference", black where something nearer was drawn.
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(std140) uniform FGlobals {
    vec4 _Reference;
};
uniform highp sampler2DShadow _ShadowMapTexture;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp vec2 size = vec2(textureSize(_ShadowMapTexture, 0));
    SV_Target0 = vec4(vec3(texture(_ShadowMapTexture, vec3(gl_FragCoord.xy / size, _Reference.x))), 1.0);
}
#endif
