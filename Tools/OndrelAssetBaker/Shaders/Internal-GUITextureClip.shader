# Immediate-mode GUI backgrounds, images, cursors and selections: the texture times the vertex
# colour, masked by the GUI clip texture sampled through the clip texture matrix (GUI coordinates
# in, 1 inside the clip rect and 0 outside), blended over what is drawn.
shader Hidden/Internal-GUITextureClip
property _MainTex 2D "Texture" white
property _GUIClipTexture 2D "Clip Texture" white
subshader
  tag Queue Overlay
  pass
    cull off
    zwrite off
    ztest always
    blend srcalpha oneminussrcalpha
    program gles2 GUITextureClip100.glsl
    program gles3 GUITextureClip300.glsl
    program metal GUITextureClip.metal vert frag
