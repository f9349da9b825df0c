# Sprites: the texture times the vertex colour (the renderer's colour, which sprite nodes write
# into their vertices), the material's tint and the renderer colour that batched draws set; the
# nodes mirror their vertices themselves, and mask interaction sets its own stencil state.
shader Sprites/Default
property _MainTex 2D "Sprite Texture" white
property _Color Color "Tint" 1 1 1 1
property _RendererColor Color "RendererColor" 1 1 1 1
subshader
  tag Queue Transparent
  tag IgnoreProjector True
  tag RenderType Transparent
  tag PreviewType Plane
  tag CanUseSpriteAtlas True
  pass
    cull off
    zwrite off
    ztest lequal
    blend one oneminussrcalpha
    program gles2 SpritesDefault100.glsl
    program gles3 SpritesDefault300.glsl
    program metal SpritesDefault.metal vert frag
