// FittedLabel: keeps the font size of the text graphic on its object fitted to its rectangle
// (ObjectUtil::FitTextToRect, times scale). It centres the text and lets it run past the
// rectangle, so that the fit alone decides the size, and leaves a label with best fit on to the
// graphic. The game's text post-processing refreshes it after a text change, and the scene
// set-up's second preparation pass once the screens are prepared. Main thread.
#pragma once

#include "Game/UI/UiBehaviourBase.h"
#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"

namespace Brelloq
{
class FittedLabel : public UiBehaviourBase, public IPreparable
{
    MR_CLASS(FittedLabel, UiBehaviourBase)
public:
    // The fitted size is multiplied by it.
    float scale;
    mr::Ref<OndrelEngine::UI::TextGraphic> label;

    void ctor()
    {
        scale = 1.0f;
        Base::ctor();
    }
    // Finds the label, centres it (alignment 4) and lets it overflow both ways (1).
    void Awake() override;
    // Fits the label when it has best fit off.
    virtual void Fit();
    virtual void Refresh() { Fit(); }
    void Prepare() override { Refresh(); }
};
} // namespace Brelloq
