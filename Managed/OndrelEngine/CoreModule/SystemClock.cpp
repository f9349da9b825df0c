// OndrelEngine.SystemClock's static initialiser and description.
#include "Managed/OndrelEngine/CoreModule/SystemClock.h"

namespace OndrelEngine
{
void SystemClock::cctor()
{
    // The epoch has the Utc kind while get_now gives local time; subtraction of DateTime values
    // ignores the kind, so convert one before taking a difference.
    StaticsStorage().s_Epoch = System::DateTime(1970, 1, 1, 0, 0, 0, System::DateTimeKind::Utc);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::SystemClock, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "SystemClock");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, s_Epoch, mr::Private);
    MR_PROPERTY_GET(c, now);
}
