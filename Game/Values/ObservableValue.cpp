/*
 * Logs the error for an empty listener, shared by all instantiations of the template.
 */
#include "Game/Values/ObservableValue.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::ObservableDetail
{
void LogEmptyListener()
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ObservableValue: an empty listener cannot be added"_ms));
}
} // namespace Brelloq::ObservableDetail
