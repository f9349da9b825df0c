# Immediate-mode GUI text: the vertex colour times "_Color", its alpha the glyph atlas's coverage,
# masked by the GUI clip texture through the clip texture matrix. The text mesh is placed by the
# view matrix, so the clip coordinates come from the view-space position.
shader Hidden/Internal-GUITextureClipText
property _MainTex 2D "Font Texture" white
property _Color Color "Text Color" 1 1 1 1
property _GUIClipTexture 2D "Clip Texture" white
subshader
  tag Queue Overlay
  pass
    cull off
    zwrite off
    ztest always
    blend srcalpha oneminussrcalpha
    program gles2 GUITextureClipText100.glsl
    program gles3 GUITextureClipText300.glsl
    program metal GUITextureClipText.metal vert frag
