// The sample-provider registry: the process-wide list of objects that feed the mixer samples from
// elsewhere and want to hear five engine notifications (the audio interface's sample-provider
// operations: before quit and unload, after each rendered frame, when a scene load replaces the
// world, and two more). The list is made empty at runtime start-up and freed at its clean-up;
// nothing in this system registers a provider, so every notification finds it empty. Main thread.
#pragma once

enum class SampleProviderNotification : int
{
    kBeforeQuitOrUnload = 0,
    kAfterRender = 1,
    kWorldReplaced = 2,
    kFourth = 3,
    kFifth = 4,
};

class SampleProvider
{
public:
    virtual void OnSampleProviderNotification(SampleProviderNotification notification) = 0;

protected:
    ~SampleProvider() = default;
};

namespace SampleProviderRegistry
{
/// False while the registry does not exist (before runtime start-up and after its clean-up).
bool Add(SampleProvider* provider);
void Remove(SampleProvider* provider);
/// Passes the notification to every provider, first to last.
void Notify(SampleProviderNotification notification);
int GetCount();
} // namespace SampleProviderRegistry
