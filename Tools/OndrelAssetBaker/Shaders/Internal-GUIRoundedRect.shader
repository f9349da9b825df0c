# GUI rectangles with rounded corners and an optional border: the texture times the vertex colour,
# its alpha cut to the rounded rectangle "_Rect" (GUI pixels) with the corner radii
# "_CornerRadiuses" (top left, top right, bottom right, bottom left) and, where the border widths
# "_BorderWidths" (left, top, right, bottom) leave an inside, that inside cut out. The three are
# arrays of four floats the GUI's texture drawing writes per draw, so they are not properties.
shader Hidden/Internal-GUIRoundedRect
property _MainTex 2D "Texture" white
subshader
  tag Queue Overlay
  pass
    cull off
    zwrite off
    ztest always
    blend srcalpha oneminussrcalpha
    program gles2 GUIRoundedRect100.glsl
    program gles3 GUIRoundedRect300.glsl
    program metal GUIRoundedRect.metal vert frag
