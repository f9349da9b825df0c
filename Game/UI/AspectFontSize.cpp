/*
 * Captures a text's current sizes as flat ranges and writes back whole sizes interpolated by the
 * screen's aspect. Apply counts on the base's ApplyIfReady having checked the target.
 */
#include "Game/UI/AspectFontSize.h"

namespace Brelloq
{
void AspectFontSize::Capture()
{
    // Target must already be bound, which Awake does through BindTarget.
    sizeRange = FloatRange(static_cast<float>(Target->get_FontSize()));
}

void AspectFontSize::Apply()
{
    // With a range of 20 to 29 and a progress of 0.5 the result is 24.5, which rounds to 24.
    Target->set_FontSize(LerpByAspectRounded(sizeRange.min, sizeRange.max));
}

void AspectBestFitRange::Capture()
{
    minSizeRange = FloatRange(static_cast<float>(Target->get_MinFontSize()));
    maxSizeRange = FloatRange(static_cast<float>(Target->get_MaxFontSize()));
}

void AspectBestFitRange::Apply()
{
    // Each limit is rounded on its own at the same progress: at 0.5, 10 to 14 gives 12 and 20 to
    // 31 gives 26.
    Target->set_MinFontSize(LerpByAspectRounded(minSizeRange.min, minSizeRange.max));
    Target->set_MaxFontSize(LerpByAspectRounded(maxSizeRange.min, maxSizeRange.max));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AspectFontSize, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AspectFontSize");
    MR_FIELD(c, sizeRange, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Protected).Virtual();
    MR_METHOD(c, Capture, mr::Public).Virtual();
    MR_METHOD(c, Apply, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::AspectBestFitRange, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AspectBestFitRange");
    MR_FIELD(c, minSizeRange, mr::Public);
    MR_FIELD(c, maxSizeRange, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Protected).Virtual();
    MR_METHOD(c, Capture, mr::Public).Virtual();
    MR_METHOD(c, Apply, mr::Public).Virtual();
}
