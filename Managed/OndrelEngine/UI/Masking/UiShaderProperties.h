// The material properties and the keyword through which the UI shaders take their stencil state,
// colour write mask and alpha clipping. The built-in UI shader declares exactly these properties;
// the stencil material cache sets them on its copies. One definition for both.
#pragma once

namespace OndrelEngine::UI::UiShaderProperties
{
inline constexpr const char* kStencilRef = "_Stencil";
inline constexpr const char* kStencilOp = "_StencilOp";
inline constexpr const char* kStencilComp = "_StencilComp";
inline constexpr const char* kStencilReadMask = "_StencilReadMask";
inline constexpr const char* kStencilWriteMask = "_StencilWriteMask";
inline constexpr const char* kColorMask = "_ColorMask";
// Optional: a 0 or 1 toggle of the alpha test.
inline constexpr const char* kAlphaClipToggle = "_UseAlphaClip";
inline constexpr const char* kAlphaClipKeyword = "ONDREL_UI_ALPHACLIP";
} // namespace OndrelEngine::UI::UiShaderProperties
