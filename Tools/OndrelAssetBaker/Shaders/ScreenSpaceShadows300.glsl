#version 300 es
// The screen-space shadow mask of a directional light (OpenGL ES 3): each pixel's world position
// from the camera's depth texture along its corner ray, the cascade that holds it, and the
// compared depth of the cascade atlas as the shadow term: 1 lit, 1 - strength in shadow, faded
// to 1 towards the shadow distance.
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
};
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
in highp vec4 in_TEXCOORD1;
out highp vec2 vs_TEXCOORD0;
out highp vec3 vs_TEXCOORD1;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    vs_TEXCOORD0 = in_TEXCOORD0.xy;
    vs_TEXCOORD1 = in_TEXCOORD1.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(std140) uniform FGlobals {
    vec4 _ZBufferParams;
    vec4 hlslcc_mtx4x4ondrel_CameraToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_WorldToShadow[16];
    vec4 _LightSplitsNear;
    vec4 _LightSplitsFar;
#ifdef SHADOWS_SPLIT_SPHERES
    vec4 ondrel_ShadowSplitSpheres0;
    vec4 ondrel_ShadowSplitSpheres1;
    vec4 ondrel_ShadowSplitSpheres2;
    vec4 ondrel_ShadowSplitSpheres3;
    vec4 ondrel_ShadowSplitSqRadii;
#endif
    vec4 _LightShadowData;
    vec4 ondrel_ShadowFadeCenterAndType;
};
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
in highp vec2 vs_TEXCOORD0;
in highp vec3 vs_TEXCOORD1;
layout(location = 0) out mediump vec4 SV_Target0;
highp vec4 ToShadow(int cascade, highp vec4 world)
{
    int m = cascade * 4;
    return hlslcc_mtx4x4ondrel_WorldToShadow[m] * world.x + hlslcc_mtx4x4ondrel_WorldToShadow[m + 1] * world.y +
        hlslcc_mtx4x4ondrel_WorldToShadow[m + 2] * world.z + hlslcc_mtx4x4ondrel_WorldToShadow[m + 3];
}
void main()
{
    highp float depth = 1.0 / (_ZBufferParams.z * texture(_CameraDepthTexture, vs_TEXCOORD0).r + _ZBufferParams.w);
    highp vec3 ray = vs_TEXCOORD1;
    highp vec4 view = vec4(ray.xy * (depth / ray.z), depth, 1.0);
    highp vec4 world = hlslcc_mtx4x4ondrel_CameraToWorld[0] * view.x + hlslcc_mtx4x4ondrel_CameraToWorld[1] * view.y +
        hlslcc_mtx4x4ondrel_CameraToWorld[2] * view.z + hlslcc_mtx4x4ondrel_CameraToWorld[3];
    // One weight per cascade, the first cascade that holds the pixel.
#ifdef SHADOWS_SPLIT_SPHERES
    highp vec3 d0 = world.xyz - ondrel_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world.xyz - ondrel_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world.xyz - ondrel_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world.xyz - ondrel_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), ondrel_ShadowSplitSqRadii));
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
#else
    highp vec4 inside = vec4(greaterThanEqual(vec4(depth), _LightSplitsNear)) * vec4(lessThan(vec4(depth), _LightSplitsFar));
#endif
    highp float lit = 1.0;
    for (int c = 0; c < 4; ++c)
    {
        if (inside[c] > 0.5)
        {
            highp vec4 coord = ToShadow(c, world);
            lit = texture(_ShadowMapTexture, coord.xyz / coord.w);
            break;
        }
    }
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    // Faded out towards the shadow distance: by the distance from the fade centre, or by view depth.
    highp float distance = ondrel_ShadowFadeCenterAndType.w != 0.0 ? length(world.xyz - ondrel_ShadowFadeCenterAndType.xyz) : depth;
    shadow = clamp(shadow + clamp(distance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    SV_Target0 = vec4(shadow);
}
#endif
