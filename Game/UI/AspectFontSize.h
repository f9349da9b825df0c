// AspectFontSize and AspectBestFitRange: set a text graphic's font size, or its best-fit size
// range, by the screen's aspect ratio, each between a stored pair of sizes (the first for the
// squarer end of the aspect range, the second for the longer). Main thread.
#pragma once

#include "Game/UI/AspectAdapter.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"

namespace Brelloq
{
class AspectFontSize : public AspectAdapterVariant<OndrelEngine::UI::TextGraphic>
{
    MR_CLASS(AspectFontSize, AspectAdapterVariant<OndrelEngine::UI::TextGraphic>)
public:
    FloatRange sizeRange;

    void ctor() { Base::ctor(); }
    void Awake() override { BindTarget(); }
    // sizeRange = (font size, font size) of the target.
    void Capture() override;
    void Apply() override;
};

class AspectBestFitRange : public AspectAdapter<OndrelEngine::UI::TextGraphic>
{
    MR_CLASS(AspectBestFitRange, AspectAdapter<OndrelEngine::UI::TextGraphic>)
public:
    FloatRange minSizeRange;
    FloatRange maxSizeRange;

    void ctor() { Base::ctor(); }
    void Awake() override { BindTarget(); }
    // Both pairs from the target's best-fit minimum and maximum.
    void Capture() override;
    void Apply() override;
};
} // namespace Brelloq
