/*
 * Awake prepares the text graphic once, and later calls to Refresh or Prepare both end in Fit,
 * which does the sizing.
 */
#include "Game/UI/FittedLabel.h"

#include "Game/Util/ObjectUtil.h"

namespace Brelloq
{
using OndrelEngine::UI::TextGraphic;

void FittedLabel::Awake()
{
    label = GetComponent<TextGraphic>();
    if (!OndrelEngine::Object::op_Implicit(label))
        return;
    label->set_Alignment(static_cast<OndrelEngine::TextAnchor>(4));
    label->set_HorizontalOverflow(1);
    label->set_VerticalOverflow(1);
}

void FittedLabel::Fit()
{
    // A label refreshed before its object first woke (an inactive screen) is found here.
    if (!label)
        label = GetComponent<TextGraphic>();
    // The object test covers both a missing graphic and one destroyed since it was found. With
    // best fit on, the graphic picks its own size, so a second fit here would compete with it.
    if (OndrelEngine::Object::op_Implicit(label) && !label->get_BestFit())
        ObjectUtil::FitTextToRect(label, scale);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::FittedLabel, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FittedLabel").Implements<Brelloq::IPreparable>();
    MR_FIELD(c, scale, mr::Public);
    MR_FIELD(c, label, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Protected).Virtual();
    MR_METHOD(c, Fit, mr::Public).Virtual();
    MR_METHOD(c, Refresh, mr::Public).Virtual();
    MR_METHOD(c, Prepare, mr::Public).Virtual();
}
