# Lines and immediate-mode drawing: the vertex colour tinted by "_Color", blending, depth and
# culling from the material's properties.
shader Hidden/Internal-Colored
property _Color Color "Color" 1 1 1 1
property _SrcBlend Float "SrcBlend" 5
property _DstBlend Float "DstBlend" 10
property _ZWrite Float "ZWrite" 1
property _ZTest Float "ZTest" 4
property _Cull Float "Cull" 0
subshader
  tag Queue Transparent
  tag IgnoreProjector True
  tag RenderType Transparent
  pass
    blend [_SrcBlend] [_DstBlend]
    zwrite [_ZWrite]
    ztest [_ZTest]
    cull [_Cull]
    program gles2 Colored100.glsl
    program gles3 Colored300.glsl
    program metal Colored.metal vert frag
