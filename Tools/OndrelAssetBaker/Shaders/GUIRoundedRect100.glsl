// GUI rounded rectangles: the texture times the vertex colour, its alpha the rounded rectangle's
// coverage less its inside's when a border is drawn (OpenGL ES 2).
#ifdef VERTEX
attribute highp vec4 in_POSITION0;
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
uniform highp vec4 _MainTex_ST;
attribute mediump vec4 in_COLOR0;
attribute highp vec4 in_TEXCOORD0;
varying mediump vec4 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
varying highp vec2 vs_TEXCOORD1;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    vs_COLOR0 = in_COLOR0;
    vs_TEXCOORD0 = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    vs_TEXCOORD1 = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp float _Rect[4];
uniform highp float _CornerRadiuses[4];
uniform highp float _BorderWidths[4];
uniform lowp sampler2D _MainTex;
varying mediump vec4 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
varying highp vec2 vs_TEXCOORD1;
// Signed distance from p (from the box's top-left corner, y downwards) to a box of `size` whose
// corners have the radii (top left, top right, bottom right, bottom left): negative inside.
float RoundedBoxDistance(vec2 p, vec2 size, vec4 radii)
{
    vec2 halfSize = size * 0.5;
    vec2 c = p - halfSize;
    float r = c.x < 0.0 ? (c.y < 0.0 ? radii.x : radii.w) : (c.y < 0.0 ? radii.y : radii.z);
    vec2 q = abs(c) - halfSize + vec2(r);
    return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}
void main()
{
    vec2 size = vec2(_Rect[2], _Rect[3]);
    vec2 p = vs_TEXCOORD1 - vec2(_Rect[0], _Rect[1]);
    vec4 radii = vec4(_CornerRadiuses[0], _CornerRadiuses[1], _CornerRadiuses[2], _CornerRadiuses[3]);
    vec4 widths = vec4(_BorderWidths[0], _BorderWidths[1], _BorderWidths[2], _BorderWidths[3]);
    float coverage = clamp(0.5 - RoundedBoxDistance(p, size, radii), 0.0, 1.0);
    vec2 innerSize = size - vec2(widths.x + widths.z, widths.y + widths.w);
    if (innerSize.x > 0.0 && innerSize.y > 0.0)
    {
        vec4 innerRadii = max(radii - vec4(max(widths.x, widths.y), max(widths.z, widths.y), max(widths.z, widths.w), max(widths.x, widths.w)), vec4(0.0));
        coverage *= 1.0 - clamp(0.5 - RoundedBoxDistance(p - widths.xy, innerSize, innerRadii), 0.0, 1.0);
    }
    mediump vec4 colour = texture2D(_MainTex, vs_TEXCOORD0) * vs_COLOR0;
    colour.a *= coverage;
    gl_FragColor = colour;
}
#endif
