# The error shader: what every shader that cannot run on the device draws instead, in magenta.
shader Hidden/InternalErrorShader
subshader
  pass
    cull off
    program gles2 ErrorShader100.glsl
    program gles3 ErrorShader300.glsl
    program metal ErrorShader.metal vert frag
