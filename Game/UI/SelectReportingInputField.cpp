#include "Game/UI/SelectReportingInputField.h"

namespace Brelloq
{
void SelectReportingInputField::cctor()
{
    StaticsStorage().emptyHandler = mr::New<System::Action<>>(mr::FromLambda([]() {}));
}

void SelectReportingInputField::ctor()
{
    selected.Set(S().emptyHandler);
    Base::ctor();
}

void SelectReportingInputField::OnSelected(mr::Ref<OndrelEngine::UI::UiEventRecord> record)
{
    Base::OnSelected(record);
    selected.Invoke();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SelectReportingInputField, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SelectReportingInputField");
    MR_FIELD(c, selected, mr::Private);
    MR_STATIC_FIELD(c, emptyHandler, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_Selected, mr::Public);
    MR_METHOD(c, remove_Selected, mr::Public);
    MR_METHOD(c, OnSelected, mr::Public).Virtual();
}
