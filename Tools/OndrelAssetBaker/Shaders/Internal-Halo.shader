# Light halos: a round glow in the vertex colour, brightest at the fan's apex, added to what is
# drawn. Its vertices are in camera space (the view is identity while halos draw).
shader Hidden/Internal-Halo
subshader
  tag Queue Transparent
  pass
    cull off
    zwrite off
    ztest lequal
    blend one one
    program gles2 Halo100.glsl
    program gles3 Halo300.glsl
    program metal Halo.metal vert frag
