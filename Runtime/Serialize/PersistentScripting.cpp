/*
 * Hands out the installed bridge through one atomic pointer, or a stateless default while that
 * pointer is null, so callers need no null check.
 */
#include "Runtime/Serialize/PersistentScripting.h"

#include <atomic>

namespace
{
IPersistentScripting s_Default;
std::atomic<IPersistentScripting*> s_Installed{nullptr};
}

IPersistentScripting& GetPersistentScripting()
{
    IPersistentScripting* installed = s_Installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : s_Default;
}

IPersistentScripting* SetPersistentScripting(IPersistentScripting* scripting)
{
    return s_Installed.exchange(scripting, std::memory_order_acq_rel);
}
