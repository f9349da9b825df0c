# The screen-space shadow mask of a directional light: a full-screen quad whose pixels find their
# world position from the camera's depth texture along the quad's corner rays (second texture
# coordinate), pick the cascade that holds it (by view depth, or by the split spheres under
# SHADOWS_SPLIT_SPHERES), and write the compared shadow term of the cascade atlas, faded out
# towards the shadow distance. Hard shadows only: no subshader is tagged "ShadowmapFilter".
shader Hidden/Internal-ScreenSpaceShadows
subshader
  pass
    cull off
    ztest always
    zwrite off
    program gles2 ScreenSpaceShadows100.glsl
    program gles3 ScreenSpaceShadows300.glsl
    program metal ScreenSpaceShadows.metal vert frag
    variant SHADOWS_DEPTH
    variant SHADOWS_DEPTH SHADOWS_SPLIT_SPHERES
