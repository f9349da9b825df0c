# GUI textures and script-drawn textures: the texture times the vertex colour, blended over what
# is drawn, in the GUI's pixel projection.
shader Hidden/Internal-GUITexture
property _MainTex 2D "Texture" white
subshader
  tag Queue Overlay
  pass
    cull off
    zwrite off
    ztest always
    blend srcalpha oneminussrcalpha
    program gles2 GUITexture100.glsl
    program gles3 GUITexture300.glsl
    program metal GUITexture.metal vert frag
