# The camera's depth-normals texture from the deferred path's G-buffer normals and depth texture:
# the view-space normal projected stereographically in xy, the linear depth over the far plane
# split over zw.
shader Hidden/Internal-CombineDepthNormals
subshader
  pass
    cull off
    ztest always
    zwrite off
    program gles2 CombineDepthNormals100.glsl
    program gles3 CombineDepthNormals300.glsl
    program metal CombineDepthNormals.metal vert frag
