// MonoScriptCache: the cache a script class shares between its script components, reference
// counted (changes are atomic, so caches may be built on the loading thread). This holds what the
// script manager's registry needs: the class and the count; the script components complete it.
#pragma once

#include <atomic>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingTypes.h"

class MonoScriptCache
{
public:
    // A cache of one reference, owned by the caller.
    static MonoScriptCache* Create(ScriptingClassPtr klass);

    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one frees the cache.
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_acquire); }
    ScriptingClassPtr GetClass() const { return m_Class; }

private:
    explicit MonoScriptCache(ScriptingClassPtr klass) : m_Class(klass) {}
    ~MonoScriptCache() = default;

    ScriptingClassPtr m_Class;
    std::atomic<int> m_ReferenceCount{1};
};
