// Script classes of the test assembly "AudioFixture.dll" for the audio scripting tests: a script
// filter whose block callback runs what a test installed (doubling every sample when nothing is),
// a player script that gives its source a clip, plays it and reads it back each frame, and a
// source add-on that records what the add-on manager calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/AudioModule/AudioSource.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace AudioFixture
{
inline constexpr const char* kAssembly = "AudioFixture.dll";

/// Run by FilterScript.OnAudioFilterRead with the block and its channel count (any thread).
std::function<void(mr::Array<float> data, int32_t channels)>& FilterHook();

class FilterScript : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(FilterScript, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnAudioFilterRead(mr::Array<float> data, int32_t channels);
};

/// Each Update: the first gives the source the clip and plays it; every one then records
/// "frame <n> playing <0|1> time <seconds>".
class PlayerScript : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(PlayerScript, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<OndrelEngine::AudioSource> source;
    mr::Ref<OndrelEngine::AudioClip> clip;
    int32_t frame;

    void ctor()
    {
        frame = 0;
        Base::ctor();
    }
    void Update();
};
std::vector<std::string>& PlayerRecords();

/// Records "OnPlay", "OnStop", "OnUpdate" and "SetProperty <name id> <value>".
class RecordingSourceAddon : public OndrelEngine::AudioSourceAddon
{
    MR_CLASS(RecordingSourceAddon, OndrelEngine::AudioSourceAddon)
public:
    void ctor() { Base::ctor(); }
    void SetProperty(OndrelEngine::PropertyName name, float value) override;
    void OnPlay() override;
    void OnStop() override;
    void OnUpdate() override;
};
std::vector<std::string>& AddonRecords();
} // namespace AudioFixture
