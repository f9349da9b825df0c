// The G-buffer's world normals and the depth texture as the depth-normals encoding (OpenGL ES 2).
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
attribute highp vec4 in_POSITION0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 hlslcc_mtx4x4ondrel_WorldToCamera[4];
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraGBufferTexture2;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth01 = _ProjectionParams.w / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    highp vec3 worldNormal = texture2D(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0;
    highp vec3 n = normalize(hlslcc_mtx4x4ondrel_WorldToCamera[0].xyz * worldNormal.x + hlslcc_mtx4x4ondrel_WorldToCamera[1].xyz * worldNormal.y +
        hlslcc_mtx4x4ondrel_WorldToCamera[2].xyz * worldNormal.z);
    // Camera space looks along +z; the encoding's view space along -z.
    n.z = -n.z;
    const highp float scale = 1.7777;
    highp vec2 projected = n.xy / (n.z + 1.0) / scale * 0.5 + 0.5;
    highp vec2 split = fract(vec2(1.0, 255.0) * clamp(depth01, 0.0, 0.999));
    split.x -= split.y / 255.0;
    gl_FragColor = vec4(projected, split);
}
#endif
