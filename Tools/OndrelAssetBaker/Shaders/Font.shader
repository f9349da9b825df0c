# Text meshes and the canvas's text: the glyph atlas's coverage as alpha.
shader "GUI/Text Shader"
property _MainTex 2D "Font Texture" white
property _Color Color "Text Color" 1 1 1 1
subshader
  tag Queue Transparent
  tag IgnoreProjector True
  tag RenderType Transparent
  tag PreviewType Plane
  pass
    cull off
    zwrite off
    ztest lequal
    blend srcalpha oneminussrcalpha
    program gles2 Font100.glsl
    program gles3 Font300.glsl
    program metal Font.metal vert frag
