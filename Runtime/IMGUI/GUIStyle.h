// The immediate-mode GUI's style record: a name, eight state looks, the four edge offsets, the
// font and the text and layout settings a control is drawn with. The managed style object holds a
// pointer to one. A plain value (copying copies every member, the name included); one thread at a
// time.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"

// How a control looks in one state: a background texture (instance id, 0 for none) and the
// colour of its text.
struct GUIStyleState
{
    int32_t background = 0;
    ColorRGBAf textColor{0.0f, 0.0f, 0.0f, 1.0f};

    bool operator==(const GUIStyleState& o) const { return background == o.background && textColor == o.textColor; }
};

struct GUIStyle
{
    static constexpr int kStateCount = 8;

    core::string name;
    // m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused.
    GUIStyleState states[kStateCount];
    RectOffset border;
    RectOffset margin;
    RectOffset padding;
    RectOffset overflow;
    int32_t font = 0; // instance id, 0 for none
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    int32_t alignment = 0;
    bool wordWrap = false;
    bool richText = true;
    int32_t textClipping = 0;
    int32_t imagePosition = 0;
    Vector2f contentOffset{0.0f, 0.0f};
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    bool stretchWidth = true;
    bool stretchHeight = false;
};
