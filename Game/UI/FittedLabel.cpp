#include "Game/UI/FittedLabel.h"

#include "Game/Util/ObjectUtil.h"

namespace Brelloq
{
void FittedLabel::Refresh()
{
    mr::Ref<OndrelEngine::UI::TextGraphic> text = GetComponent<OndrelEngine::UI::TextGraphic>();
    if (OndrelEngine::Object::op_Implicit(text))
        ObjectUtil::FitTextToRect(text, scale);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::FittedLabel, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FittedLabel").Implements<Brelloq::IPreparable>();
    MR_FIELD(c, scale, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Refresh, mr::Public).Virtual();
    MR_METHOD(c, Prepare, mr::Public).Virtual();
}
