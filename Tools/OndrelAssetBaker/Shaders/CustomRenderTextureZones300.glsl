#version 300 es
// A custom render texture's update zones filled with _Color (OpenGL ES 3). Vertex v belongs to
// zone v / 6 of the batch and is corner v % 6 of its two triangles; the zone's rectangle is turned
// about its centre (counter-clockwise by the rotation in degrees) in pixels, so that a turned zone
// keeps its shape on a texture that is not square.
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 CustomRenderTextureCenters[16];
    vec4 CustomRenderTextureSizesAndRotations[16];
    vec4 CustomRenderTextureParameters;
    vec4 _CustomRenderTextureInfo;
};
const vec2 kCorners[6] = vec2[6](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(-0.5, 0.5), vec2(-0.5, 0.5), vec2(0.5, -0.5), vec2(0.5, 0.5));
void main()
{
    int zone = gl_VertexID / 6;
    int corner = gl_VertexID - zone * 6;
    highp vec2 size = _CustomRenderTextureInfo.xy;
    // Pixel-space zones are already in pixels; normalised ones are scaled to them.
    highp vec2 toPixels = CustomRenderTextureParameters.x > 0.5 ? vec2(1.0) : size;
    highp vec4 centre = CustomRenderTextureCenters[zone];
    highp vec4 sizeAndRotation = CustomRenderTextureSizesAndRotations[zone];
    highp float angle = radians(sizeAndRotation.w);
    highp vec2 local = kCorners[corner] * sizeAndRotation.xy * toPixels;
    highp vec2 turned = vec2(local.x * cos(angle) - local.y * sin(angle), local.x * sin(angle) + local.y * cos(angle));
    highp vec2 uv = (centre.xy * toPixels + turned) / max(size, vec2(1.0));
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(std140) uniform FGlobals {
    vec4 _Color;
};
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = _Color;
}
#endif
