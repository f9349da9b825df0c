#version 300 es
// Copies a camera's depth-normals texture over the whole viewport as it is stored, texel for
// texel when the viewport has the texture's size (OpenGL ES 3).
#ifdef VERTEX
in highp vec4 in_POSITION0;
out highp vec2 uv;
void main()
{
    uv = in_POSITION0.xy + 0.5;
    gl_Position = vec4(in_POSITION0.xy * 2.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthNormalsTexture;
in highp vec2 uv;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    SV_Target0 = texture(_CameraDepthNormalsTexture, uv);
}
#endif
