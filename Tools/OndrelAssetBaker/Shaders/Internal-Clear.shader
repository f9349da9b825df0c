# The drawn clear: pass (flags & 7) writes colour (bit 0), depth (bit 1) and stencil (bit 2) with
# the quad's colour on the far plane; a pass without a bit leaves that buffer alone.
shader Hidden/InternalClear
subshader
  pass
    cull off
    ztest always
    zwrite off
    colormask 0
    program gles2 Clear100.glsl
    program gles3 Clear300.glsl
    program metal Clear.metal vert frag
  pass
    cull off
    ztest always
    zwrite off
    colormask RGBA
    program gles2 Clear100.glsl
    program gles3 Clear300.glsl
    program metal Clear.metal vert frag
  pass
    cull off
    ztest always
    zwrite on
    colormask 0
    program gles2 Clear100.glsl
    program gles3 Clear300.glsl
    program metal Clear.metal vert frag
  pass
    cull off
    ztest always
    zwrite on
    colormask RGBA
    program gles2 Clear100.glsl
    program gles3 Clear300.glsl
    program metal Clear.metal vert frag
  pass
    cull off
    ztest always
    zwrite off
    colormask 0
    stencil 0 255 255 always replace replace replace
    program gles2 Clear100.glsl
    program gles3 Clear300.glsl
    program metal Clear.metal vert frag
  pass
    cull off
    ztest always
    zwrite off
    colormask RGBA
    stencil 0 255 255 always replace replace replace
    program gles2 Clear100.glsl
    program gles3 Clear300.glsl
    program metal Clear.metal vert frag
  pass
    cull off
    ztest always
    zwrite on
    colormask 0
    stencil 0 255 255 always replace replace replace
    program gles2 Clear100.glsl
    program gles3 Clear300.glsl
    program metal Clear.metal vert frag
  pass
    cull off
    ztest always
    zwrite on
    colormask RGBA
    stencil 0 255 255 always replace replace replace
    program gles2 Clear100.glsl
    program gles3 Clear300.glsl
    program metal Clear.metal vert frag
