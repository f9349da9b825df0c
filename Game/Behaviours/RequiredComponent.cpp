/*
 * Composes the error for a missing component from the type's name and the object's path; living
 * outside the template, it spares the header the logging includes.
 */
#include "Game/Behaviours/RequiredComponent.h"

#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::RequiredComponentDetail
{
void LogMissing(mr::Ref<GameBehaviourBase> behaviour, mr::Ref<System::Type> type)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"RequiredComponent: no "_ms, type->get_Name(), u" on "_ms,
                                      ObjectUtil::GetObjectPath(behaviour->get_transform()))),
        mr::Ref<OndrelEngine::Object>(behaviour));
}
} // namespace Brelloq::RequiredComponentDetail
