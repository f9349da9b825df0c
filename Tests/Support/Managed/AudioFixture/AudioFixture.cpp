/*
 * Holds the audio scripts' behaviour and their descriptions for the runtime. Scripts and tests
 * meet in three function-local statics, returned by reference: one callback a test may assign and
 * two lists of text lines. Nothing here clears them, so they carry over from one test to the next.
 */
#include "Tests/Support/Managed/AudioFixture/AudioFixture.h"

#include <cstdio>

namespace AudioFixture
{
std::function<void(mr::Array<float> data, int32_t channels)>& FilterHook()
{
    static std::function<void(mr::Array<float> data, int32_t channels)> hook;
    return hook;
}

void FilterScript::OnAudioFilterRead(mr::Array<float> data, int32_t channels)
{
    // An installed hook replaces the doubling rather than adding to it. Either way the block is
    // changed in place.
    if (FilterHook())
    {
        FilterHook()(data, channels);
        return;
    }
    for (int32_t i = 0; i < data.get_Length(); ++i)
        data[i] = data[i] * 2.0f;
}

std::vector<std::string>& PlayerRecords()
{
    static std::vector<std::string> records;
    return records;
}

void PlayerScript::Update()
{
    // The counter rises before the line is written, so the update that starts playback records
    // "frame 1", not "frame 0".
    if (frame == 0)
    {
        source->set_clip(clip);
        source->Play();
    }
    ++frame;
    char line[96];
    std::snprintf(line, sizeof(line), "frame %d playing %d time %.6f", frame, source->get_isPlaying() ? 1 : 0, source->get_time());
    PlayerRecords().push_back(line);
}

std::vector<std::string>& AddonRecords()
{
    static std::vector<std::string> records;
    return records;
}

void RecordingSourceAddon::SetProperty(OndrelEngine::PropertyName name, float value)
{
    // Writes the property's numeric id, not its text, and the value with six decimals: 0.5 appears
    // as "0.500000".
    AddonRecords().push_back("SetProperty " + std::to_string(name.id) + " " + std::to_string(value));
}

void RecordingSourceAddon::OnPlay()
{
    AddonRecords().push_back("OnPlay");
}

void RecordingSourceAddon::OnStop()
{
    AddonRecords().push_back("OnStop");
}

void RecordingSourceAddon::OnUpdate()
{
    AddonRecords().push_back("OnUpdate");
}
} // namespace AudioFixture

using namespace AudioFixture;

MR_DESCRIBE(FilterScript, c)
{
    c.Name(kAssembly, "AudioFixture", "FilterScript");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnAudioFilterRead, mr::Private);
}
MR_DESCRIBE(PlayerScript, c)
{
    c.Name(kAssembly, "AudioFixture", "PlayerScript");
    MR_CTOR(c, ctor);
    MR_FIELD(c, source, mr::Public);
    MR_FIELD(c, clip, mr::Public);
    MR_FIELD(c, frame, mr::Private);
    MR_METHOD(c, Update, mr::Private);
}
MR_DESCRIBE(RecordingSourceAddon, c)
{
    c.Name(kAssembly, "AudioFixture", "RecordingSourceAddon");
    MR_CTOR(c, ctor);
    MR_METHOD(c, SetProperty, mr::Public).Virtual();
    MR_METHOD(c, OnPlay, mr::Public).Virtual();
    MR_METHOD(c, OnStop, mr::Public).Virtual();
    MR_METHOD(c, OnUpdate, mr::Public).Virtual();
}
