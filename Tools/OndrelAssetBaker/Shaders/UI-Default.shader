# Canvas graphics: the texture (white for an alpha-only one, a font's atlas) times the vertex colour
# and the material's colour, cut to the canvas's clip rectangle, with the stencil state and colour
# write mask that stencil masks set on their material copies (the property names are the UI
# library's, UiShaderProperties.h).
shader UI/Default
property _MainTex 2D "Sprite Texture" white
property _Color Color "Tint" 1 1 1 1
property _StencilComp Float "Stencil Comparison" 8
property _Stencil Float "Stencil ID" 0
property _StencilOp Float "Stencil Operation" 0
property _StencilWriteMask Float "Stencil Write Mask" 255
property _StencilReadMask Float "Stencil Read Mask" 255
property _ColorMask Float "Color Mask" 15
property _UseAlphaClip Float "Use Alpha Clip" 0
# Set per draw by the canvas: white for alpha-only textures, and the clip rectangle (unbounded
# when nothing clips).
property _TextureSampleAdd Vector "Texture Sample Add" 0 0 0 0
property _ClipRect Vector "Clip Rect" -1e30 -1e30 1e30 1e30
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
    colormask [_ColorMask]
    stencil [_Stencil] [_StencilReadMask] [_StencilWriteMask] [_StencilComp] [_StencilOp] keep keep
    program gles2 UIDefault100.glsl
    program gles3 UIDefault300.glsl
    program metal UIDefault.metal vert frag
