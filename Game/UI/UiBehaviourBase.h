// UiBehaviourBase: the game's base of its own UI components, over the UI library's component base.
// Here its constructor only; the game's screens and adapters derive from it. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"

namespace Brelloq
{
class UiBehaviourBase : public OndrelEngine::UI::UiComponent
{
    MR_CLASS(UiBehaviourBase, OndrelEngine::UI::UiComponent)
public:
    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
