# Marks light volumes in the stencil: no colour, no depth writes; the light passes set the
# stencil state.
shader Hidden/Internal-StencilWrite
subshader
  pass
    cull off
    zwrite off
    colormask 0
    program gles2 StencilWrite100.glsl
    program gles3 StencilWrite300.glsl
    program metal StencilWrite.metal vert frag
