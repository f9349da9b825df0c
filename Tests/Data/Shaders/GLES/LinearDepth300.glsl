#version 300 es
// Shows a camera's depth texture as linear depth over the whole viewport: the quad's corners at
// ±0.5 cover clip space, the texture is read at the same place, and "_ZBufferParams" turns the
// stored depth into depth over the far plane's distance (OpenGL ES 3).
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
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
in highp vec2 uv;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp float stored = texture(_CameraDepthTexture, uv).r;
    highp float linear01 = 1.0 / (_ZBufferParams.x * stored + _ZBufferParams.y);
    SV_Target0 = vec4(linear01, linear01, linear01, 1.0);
}
#endif
