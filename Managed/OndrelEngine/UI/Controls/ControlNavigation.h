// OndrelEngine.UI.ControlNavigation: how keyboard or game-pad focus moves away from an interactive
// control: automatically to the nearest control in the pressed direction, only along one axis,
// not at all, or to four chosen neighbours. A value record; the control's focus search reads it.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Managed/OndrelEngine/UI/UIAssembly.h"

namespace OndrelEngine::UI
{
class InteractiveControl;

// Bit 0 searches left and right, bit 1 up and down; explicit uses the four targets.
enum class NavigationMode : int32_t
{
    NoNavigation = 0,
    HorizontalNavigation = 1,
    VerticalNavigation = 2,
    AutoNavigation = 3,
    ExplicitNavigation = 4,
};

struct ControlNavigation
{
    NavigationMode mode;
    mr::Ref<InteractiveControl> selectOnUp;
    mr::Ref<InteractiveControl> selectOnDown;
    mr::Ref<InteractiveControl> selectOnLeft;
    mr::Ref<InteractiveControl> selectOnRight;

    NavigationMode get_mode() const { return mode; }
    void set_mode(NavigationMode value) { mode = value; }
    mr::Ref<InteractiveControl> get_selectOnUp() const { return selectOnUp; }
    void set_selectOnUp(mr::Ref<InteractiveControl> value) { selectOnUp = value; }
    mr::Ref<InteractiveControl> get_selectOnDown() const { return selectOnDown; }
    void set_selectOnDown(mr::Ref<InteractiveControl> value) { selectOnDown = value; }
    mr::Ref<InteractiveControl> get_selectOnLeft() const { return selectOnLeft; }
    void set_selectOnLeft(mr::Ref<InteractiveControl> value) { selectOnLeft = value; }
    mr::Ref<InteractiveControl> get_selectOnRight() const { return selectOnRight; }
    void set_selectOnRight(mr::Ref<InteractiveControl> value) { selectOnRight = value; }

    // Automatic in both axes, no targets (a zeroed record is NoNavigation instead).
    static ControlNavigation get_DefaultNavigation();
    // Same mode and the four targets equal as engine objects (a destroyed control equals null).
    bool Equals(const ControlNavigation& other) const;
    bool Equals(mr::Ref<mr::Object> other) const;
};
} // namespace OndrelEngine::UI
