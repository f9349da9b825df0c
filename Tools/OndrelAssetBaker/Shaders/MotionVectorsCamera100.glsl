// The camera's motion over a full-screen quad: each pixel's world position from the depth texture
// along its ray (the quad's normals), through the previous and the current non-jittered
// view-projections (OpenGL ES 2, which cannot write a pixel's depth: a texture with a depth
// buffer of its own keeps it clear there).
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
attribute highp vec4 in_POSITION0;
attribute highp vec3 in_NORMAL0;
varying highp vec3 vs_TEXCOORD0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    vs_TEXCOORD0 = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp vec4 hlslcc_mtx4x4ondrel_CameraToWorld[4];
uniform highp vec4 hlslcc_mtx4x4_PreviousVP[4];
uniform highp vec4 hlslcc_mtx4x4_NonJitteredVP[4];
uniform highp sampler2D _CameraDepthTexture;
varying highp vec3 vs_TEXCOORD0;
void main()
{
    highp float stored = texture2D(_CameraDepthTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
    highp float depth = 1.0 / (_ZBufferParams.z * stored + _ZBufferParams.w);
    highp vec3 ray = vs_TEXCOORD0;
    highp vec4 view = vec4(ray.xy * (depth / ray.z), depth, 1.0);
    highp vec4 world = hlslcc_mtx4x4ondrel_CameraToWorld[0] * view.x + hlslcc_mtx4x4ondrel_CameraToWorld[1] * view.y +
        hlslcc_mtx4x4ondrel_CameraToWorld[2] * view.z + hlslcc_mtx4x4ondrel_CameraToWorld[3];
    highp vec4 current = hlslcc_mtx4x4_NonJitteredVP[0] * world.x + hlslcc_mtx4x4_NonJitteredVP[1] * world.y +
        hlslcc_mtx4x4_NonJitteredVP[2] * world.z + hlslcc_mtx4x4_NonJitteredVP[3] * world.w;
    highp vec4 previous = hlslcc_mtx4x4_PreviousVP[0] * world.x + hlslcc_mtx4x4_PreviousVP[1] * world.y +
        hlslcc_mtx4x4_PreviousVP[2] * world.z + hlslcc_mtx4x4_PreviousVP[3] * world.w;
    gl_FragColor = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);
}
#endif
