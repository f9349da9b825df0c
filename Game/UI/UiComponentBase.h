// UiComponentBase and DerivedTextHolder: two classes that only give another class a second type:
// the base of a family of the game's UI components over the UI library's component base, and a
// text localiser that scene data names by its own type. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Localization/LocalizeOnStart.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"

namespace Brelloq
{
class UiComponentBase : public OndrelEngine::UI::UiComponent
{
    MR_CLASS(UiComponentBase, OndrelEngine::UI::UiComponent)
public:
    void ctor() { Base::ctor(); }
};

class DerivedTextHolder : public LocalizeOnStart
{
    MR_CLASS(DerivedTextHolder, LocalizeOnStart)
public:
    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
