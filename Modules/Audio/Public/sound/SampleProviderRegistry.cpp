/*
 * Keeps one array of provider pointers in a namespace-level variable, allocated by a start-up
 * callback and freed by a clean-up callback that a static object registers. The public functions
 * share that variable and treat null as "no registry": adding fails, removing and notifying do
 * nothing, and the count is 0.
 */
#include "Modules/Audio/Public/sound/SampleProviderRegistry.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace SampleProviderRegistryDetail
{
dynamic_array<SampleProvider*>* g_Providers = nullptr;

void CreateRegistry(void*)
{
    if (g_Providers == nullptr)
        g_Providers = ONDREL_NEW(dynamic_array<SampleProvider*>, kMemAudio)(kMemAudio);
}

void DestroyRegistry(void*)
{
    ONDREL_DELETE(g_Providers, kMemAudio);
    // Null is what the other functions test, so calls after clean-up become no-ops.
    g_Providers = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_SampleProviderRegistration(&CreateRegistry, &DestroyRegistry);
} // namespace SampleProviderRegistryDetail

bool SampleProviderRegistry::Add(SampleProvider* provider)
{
    using SampleProviderRegistryDetail::g_Providers;
    if (g_Providers == nullptr || provider == nullptr)
        return false;
    // Duplicates are not filtered: a provider added twice is told twice and needs two removals.
    g_Providers->push_back(provider);
    return true;
}

void SampleProviderRegistry::Remove(SampleProvider* provider)
{
    using SampleProviderRegistryDetail::g_Providers;
    if (g_Providers == nullptr)
        return;
    for (size_t i = 0; i < g_Providers->size(); ++i)
    {
        if ((*g_Providers)[i] == provider)
        {
            // Erasing keeps the others in order, which Notify follows.
            g_Providers->erase(g_Providers->begin() + i);
            return;
        }
    }
}

void SampleProviderRegistry::Notify(SampleProviderNotification notification)
{
    using SampleProviderRegistryDetail::g_Providers;
    if (g_Providers == nullptr)
        return;
    // By index: a provider may leave while it is told.
    for (size_t i = 0; i < g_Providers->size(); ++i)
        (*g_Providers)[i]->OnSampleProviderNotification(notification);
}

int SampleProviderRegistry::GetCount()
{
    using SampleProviderRegistryDetail::g_Providers;
    return g_Providers != nullptr ? static_cast<int>(g_Providers->size()) : 0;
}
