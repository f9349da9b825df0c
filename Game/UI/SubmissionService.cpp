#include "Game/UI/SubmissionService.h"

#include "Game/Services/AppServiceRoot.h"
#include "Game/Util/LiveObjects.h"
#include "Platform/ManagedRuntime/Corlib/RegularExpressions/Regex.h"

namespace Brelloq
{
namespace regex = System::Text::RegularExpressions;

void SubmissionService::ctor()
{
    Base::ctor();
    validationPattern = TextOf(kValidationPattern);
    removalPattern = TextOf(kRemovalPattern);
}

void SubmissionService::Submit(mr::String text, mr::Ref<System::Action<mr::String>> done)
{
    AppServiceRoot::get_Settings()->sender->pending->Add(text);
    if (done)
        done->Invoke(mr::String::Empty());
}

bool SubmissionService::IsValid(mr::String text)
{
    if (!text)
        return false;
    return regex::Regex::IsMatch(text.Trim(), validationPattern, regex::RegexOptions::CultureInvariant);
}

mr::String SubmissionService::Clean(mr::String text)
{
    if (!text)
        return mr::String::Empty();
    return regex::Regex::Replace(text, removalPattern, mr::String::Empty());
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SubmissionService, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SubmissionService");
    MR_FIELD(c, validationPattern, mr::Public);
    MR_FIELD(c, removalPattern, mr::Public);
    MR_FIELD(c, keepFormLocked, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Submit, mr::Public).Virtual();
    MR_METHOD(c, IsValid, mr::Public);
    MR_METHOD(c, Clean, mr::Public);
}
