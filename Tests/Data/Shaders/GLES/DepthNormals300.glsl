#version 300 es
// A camera's depth-normals texture: the view-space normal, stereographically projected, in red
// and green; linear depth over the far plane's distance split over blue and alpha (OpenGL ES 3).
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixV[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
    vec4 _ProjectionParams;
};
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 viewNormal;
out highp float depth01;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    highp vec3 worldNormal = hlslcc_mtx4x4ondrel_ObjectToWorld[0].xyz * in_NORMAL0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1].xyz * in_NORMAL0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2].xyz * in_NORMAL0.z;
    viewNormal = hlslcc_mtx4x4ondrel_MatrixV[0].xyz * worldNormal.x + hlslcc_mtx4x4ondrel_MatrixV[1].xyz * worldNormal.y +
        hlslcc_mtx4x4ondrel_MatrixV[2].xyz * worldNormal.z;
    highp vec4 view = hlslcc_mtx4x4ondrel_MatrixV[0] * world.x + hlslcc_mtx4x4ondrel_MatrixV[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixV[2] * world.z + hlslcc_mtx4x4ondrel_MatrixV[3] * world.w;
    depth01 = -view.z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
precision highp float;
in highp vec3 viewNormal;
in highp float depth01;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    const highp float scale = 1.7777;
    highp vec3 n = normalize(viewNormal);
    highp vec2 projected = n.xy / (n.z + 1.0) / scale * 0.5 + 0.5;
    highp vec2 split = fract(vec2(1.0, 255.0) * clamp(depth01, 0.0, 0.999));
    split.x -= split.y / 255.0;
    SV_Target0 = vec4(projected, split);
}
#endif
