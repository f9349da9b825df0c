#include "Runtime/Mono/MonoScriptCache.h"

MonoScriptCache* MonoScriptCache::Create(ScriptingClassPtr klass)
{
    return ONDREL_NEW(MonoScriptCache, kMemLazyScriptCache)(klass);
}

void MonoScriptCache::Release()
{
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        this->~MonoScriptCache();
        DeleteWithLabel(this, kMemLazyScriptCache);
    }
}
