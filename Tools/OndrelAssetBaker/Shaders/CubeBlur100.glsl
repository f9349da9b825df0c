// Blurs one mip level of a cube texture into the next level of a face (OpenGL ES 2): the reflection
// of rough surfaces. _Level is the source level, _Texel its texel size on a face of edge 2.
#ifdef VERTEX
attribute highp vec4 in_POSITION0;
attribute highp vec4 in_TEXCOORD0;
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
varying highp vec3 vs_TEXCOORD0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    vs_TEXCOORD0 = in_TEXCOORD0.xyz;
}
#endif
#ifdef FRAGMENT
#ifdef GL_EXT_shader_texture_lod
#extension GL_EXT_shader_texture_lod : enable
#define CUBE_LOD(t, d, l) textureCubeLodEXT(t, d, l)
#else
// Without explicit levels the level is a bias over the one the pixel's footprint picks: exact for
// level 0, the only level a device without this extension renders into.
#define CUBE_LOD(t, d, l) textureCube(t, d, l)
#endif
precision mediump float;
uniform lowp samplerCube _MainTex;
uniform highp float _Texel;
uniform highp float _Level;
uniform highp float _Scale;
uniform highp float _Radius;
varying highp vec3 vs_TEXCOORD0;
void main()
{
    // A 5 x 5 grid of directions in the plane across the pixel direction, _Radius texels of the
    // source level apart at its edge, averaged with binomial weights: a convex mix of the source,
    // so the blurred face never leaves the colours it was made from.
    highp vec3 n = normalize(vs_TEXCOORD0);
    highp vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    highp vec3 t = normalize(cross(up, n));
    highp vec3 b = cross(n, t);
    highp float spread = _Texel * _Scale * _Radius;
    mediump vec4 sum = vec4(0.0);
    highp float total = 0.0;
    for (int i = -2; i <= 2; ++i)
    {
        for (int j = -2; j <= 2; ++j)
        {
            highp float w = (3.0 - abs(float(i))) * (3.0 - abs(float(j)));
            highp vec3 d = n + (t * float(i) + b * float(j)) * (spread * 0.5);
            sum += CUBE_LOD(_MainTex, d, _Level) * w;
            total += w;
        }
    }
    gl_FragColor = sum / total;
}
#endif
