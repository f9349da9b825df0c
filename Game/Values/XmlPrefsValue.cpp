/*
 * Logs the key whose stored text could not be read, before the constructor saves a new T over it.
 */
#include "Game/Values/XmlPrefsValue.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::XmlPrefsDetail
{
void LogUnreadable(mr::String key)
{
    OndrelEngine::Debug::LogError(
        mr::Ref<mr::Object>(mr::String::Concat(u"XmlPrefsValue: the stored settings cannot be read and are replaced by the defaults: "_ms, key)));
}
} // namespace Brelloq::XmlPrefsDetail
