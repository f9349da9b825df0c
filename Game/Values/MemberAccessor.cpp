/*
 * Logs the error for a member name that matched nothing, outside the template so that its header
 * needs no logging include.
 */
#include "Game/Values/MemberAccessor.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::MemberAccessorDetail
{
void LogUnknownMember(mr::Ref<mr::Object> target, mr::String name)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(
        mr::String::Concat(u"MemberAccessor: no public property or field of "_ms, target->GetType()->get_FullName(), u" is called "_ms, name)));
}
} // namespace Brelloq::MemberAccessorDetail
