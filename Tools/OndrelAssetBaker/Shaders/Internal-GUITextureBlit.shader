# Immediate-mode GUI textures drawn without blending (GUI.blitMaterial): the texture times the
# vertex colour replaces what is drawn, inside the clip rect only (the clip texture's alpha at
# the clip texture matrix's mapping decides; outside, nothing is written).
shader Hidden/Internal-GUITextureBlit
property _MainTex 2D "Texture" white
property _GUIClipTexture 2D "Clip Texture" white
subshader
  tag Queue Overlay
  pass
    cull off
    zwrite off
    ztest always
    program gles2 GUITextureBlit100.glsl
    program gles3 GUITextureBlit300.glsl
    program metal GUITextureBlit.metal vert frag
