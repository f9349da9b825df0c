# Lens flares: the flare texture's cell times the vertex colour, added to what is drawn, on top of
# everything.
shader Hidden/Internal-Flare
property _FlareTexture 2D "Flare" black
subshader
  tag Queue Overlay
  pass
    cull off
    zwrite off
    ztest always
    blend one one
    program gles2 Flare100.glsl
    program gles3 Flare300.glsl
    program metal Flare.metal vert frag
