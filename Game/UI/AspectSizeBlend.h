// AspectSizeBlend and AspectSizeSteps: set a rectangle's width and height (its size delta) by the
// screen's shape, so that one layout serves phones and tablets in both orientations.
// AspectSizeBlend blends each size between the two ends of a range; AspectSizeSteps, its
// successor, keeps three values per size and picks the landscape or portrait pair, and takes
// over an AspectSizeBlend found beside it when it captures. Both keep the last sizes while the
// screen has no usable shape (0 x 0). Main thread.
#pragma once

#include "Game/UI/AspectAdapter.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"

namespace Brelloq
{
class AspectSizeBlend : public AspectAdapter<OndrelEngine::RectTransform>
{
    MR_CLASS(AspectSizeBlend, AspectAdapter<OndrelEngine::RectTransform>)
public:
    FloatRange firstRange;  // width
    FloatRange secondRange; // height

    void ctor() { Base::ctor(); }
    void Awake() override { BindTarget(); }
    // Both ranges flat at the target's current sizes.
    void Capture() override;
    void Apply() override;
};

class AspectSizeSteps : public AspectAdapter<OndrelEngine::RectTransform>
{
    MR_CLASS(AspectSizeSteps, AspectAdapter<OndrelEngine::RectTransform>)
public:
    mr::Array<float> firstSteps;  // width: three values
    mr::Array<float> secondSteps; // height: three values
    mr::Array<float> blendSteps;  // the aspect range's three values

    void ctor()
    {
        firstSteps = mr::Array<float>::New(3);
        secondSteps = mr::Array<float>::New(3);
        blendSteps = mr::Array<float>::New(3);
        blendSteps[1] = 1.0f;
        blendSteps[2] = 1.0f;
        Base::ctor();
    }
    void Awake() override { BindTarget(); }

    // (steps[0], steps[1]) on a landscape or square screen, (steps[1], steps[2]) on a portrait one.
    static FloatRange OrientationPair(mr::Array<float> steps);
    FloatRange GetAspectRange() override { return OrientationPair(blendSteps); }
    // Takes over an AspectSizeBlend beside it (destroying it), else the target's current sizes.
    void Capture() override;
    void Apply() override;

private:
    bool reportedBadSteps;
};
} // namespace Brelloq
