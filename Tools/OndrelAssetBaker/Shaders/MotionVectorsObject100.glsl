// An object's motion: where its vertex is now against where it was last frame, both through the
// non-jittered view-projections, in viewport units (OpenGL ES 2).
#ifdef VERTEX
attribute highp vec4 in_POSITION0;
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
uniform highp vec4 hlslcc_mtx4x4_PreviousM[4];
uniform highp vec4 hlslcc_mtx4x4_PreviousVP[4];
uniform highp vec4 hlslcc_mtx4x4_NonJitteredVP[4];
uniform highp float _MotionVectorDepthBias;
varying highp vec4 vs_TEXCOORD0;
varying highp vec4 vs_TEXCOORD1;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    highp vec4 previous = hlslcc_mtx4x4_PreviousM[0] * in_POSITION0.x + hlslcc_mtx4x4_PreviousM[1] * in_POSITION0.y +
        hlslcc_mtx4x4_PreviousM[2] * in_POSITION0.z + hlslcc_mtx4x4_PreviousM[3] * in_POSITION0.w;
    vs_TEXCOORD0 = hlslcc_mtx4x4_NonJitteredVP[0] * world.x + hlslcc_mtx4x4_NonJitteredVP[1] * world.y +
        hlslcc_mtx4x4_NonJitteredVP[2] * world.z + hlslcc_mtx4x4_NonJitteredVP[3] * world.w;
    vs_TEXCOORD1 = hlslcc_mtx4x4_PreviousVP[0] * previous.x + hlslcc_mtx4x4_PreviousVP[1] * previous.y +
        hlslcc_mtx4x4_PreviousVP[2] * previous.z + hlslcc_mtx4x4_PreviousVP[3] * previous.w;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp float _ForceNoMotion;
varying highp vec4 vs_TEXCOORD0;
varying highp vec4 vs_TEXCOORD1;
void main()
{
    highp vec2 motion = (vs_TEXCOORD0.xy / vs_TEXCOORD0.w - vs_TEXCOORD1.xy / vs_TEXCOORD1.w) * 0.5;
    gl_FragColor = vec4(_ForceNoMotion > 0.5 ? vec2(0.0) : motion, 0.0, 1.0);
}
#endif
