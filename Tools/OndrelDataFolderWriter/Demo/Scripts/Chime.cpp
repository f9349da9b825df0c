/*
 * Plays two one-shots through the audio source on its own object and logs what the source and the
 * clips report. Start makes the generated clip and describes the source; Update then acts on three
 * fixed updates counted from chimeAfter. The clip's reader shares two atomics with the main
 * thread: the position in the tone, which carries on from block to block, and the number of reads,
 * which the last report looks at.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Chime.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

#include "Managed/OndrelEngine/AudioModule/AudioSource.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::Demo
{
namespace ChimeDetail
{
void Say(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

constexpr int32_t kScriptToneRate = 48000;
// The script tone's reader runs on the audio kit's thread, one block at a time.
std::atomic<int64_t> g_ScriptToneSample{0};
std::atomic<int32_t> g_ScriptToneReads{0};

// Fills one block and stores where it ended, so the next block continues the wave without a jump.
// The separate load and store rely on blocks being read one at a time.
void ReadScriptTone(mr::Array<float> data)
{
    g_ScriptToneReads.fetch_add(1, std::memory_order_relaxed);
    int64_t sample = g_ScriptToneSample.load(std::memory_order_relaxed);
    // The remainder keeps the sine's argument small however long the tone runs. It causes no
    // click, because one second holds exactly 660 whole cycles: sample 48000 becomes 0, where the
    // phase is zero again.
    for (int32_t i = 0; i < data.get_Length(); ++i, ++sample)
        data[i] = 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 660.0 * static_cast<double>(sample % kScriptToneRate) / kScriptToneRate));
    g_ScriptToneSample.store(sample, std::memory_order_relaxed);
}
} // namespace ChimeDetail

void Chime::Start()
{
    // Both are cleared before the clip exists; clearing them after Create could wipe out reads
    // already made.
    ChimeDetail::g_ScriptToneSample = 0;
    ChimeDetail::g_ScriptToneReads = 0;
    // The same constant serves as length in samples and as rate, so the clip lasts 48000 / 48000 =
    // 1 second. It is made before the source is looked up, so it exists even when Start returns
    // early.
    m_ScriptTone = OndrelEngine::AudioClip::Create(u"ScriptTone"_ms, ChimeDetail::kScriptToneRate, 1, ChimeDetail::kScriptToneRate, true,
        mr::New<OndrelEngine::AudioClip::PCMReaderCallback>(mr::FromLambda([](mr::Array<float> data) { ChimeDetail::ReadScriptTone(data); })), nullptr);
    mr::Ref<OndrelEngine::AudioSource> source = GetComponent<OndrelEngine::AudioSource>();
    if (!OndrelEngine::Object::op_Implicit(source))
    {
        ChimeDetail::Say("Chime: " + get_name().ToUtf8() + " has no audio source");
        return;
    }
    mr::Ref<OndrelEngine::AudioClip> clip = source->get_clip();
    char length[32];
    std::snprintf(length, sizeof(length), "%.3f", OndrelEngine::Object::op_Implicit(clip) ? double(clip->get_length()) : 0.0);
    ChimeDetail::Say("Chime: " + get_name().ToUtf8() + " plays " + (OndrelEngine::Object::op_Implicit(clip) ? clip->get_name().ToUtf8() : std::string("nothing")) +
        " (" + length + " s), playing " + (source->get_isPlaying() ? "yes" : "no"));
}

void Chime::Update()
{
    ++m_Updates;
    // With chimeAfter at 60, the updates that act are 60, 70 and 130; the others return before the
    // component lookup.
    if (m_Updates != chimeAfter && m_Updates != chimeAfter + 10 && m_Updates != chimeAfter + 70)
        return;
    mr::Ref<OndrelEngine::AudioSource> source = GetComponent<OndrelEngine::AudioSource>();
    // Returns without a message, as Start has already logged a source missing at that point.
    if (!OndrelEngine::Object::op_Implicit(source))
        return;
    if (m_Updates == chimeAfter + 10)
    {
        source->PlayOneShot(m_ScriptTone, 0.5f);
        return;
    }
    if (m_Updates == chimeAfter + 70)
    {
        // to_string gives six decimals, so the first five characters of "1.000000" are "1.000".
        ChimeDetail::Say("Chime: at update " + std::to_string(m_Updates) + " the script-made clip " + m_ScriptTone->get_name().ToUtf8() + " (" +
            std::to_string(m_ScriptTone->get_length()).substr(0, 5) + " s), its reader asked for samples " +
            (ChimeDetail::g_ScriptToneReads.load() > 0 ? "yes" : "no"));
        return;
    }
    source->PlayOneShot(source->get_clip(), 0.5f);
    const float time = source->get_time();
    ChimeDetail::Say("Chime: at update " + std::to_string(m_Updates) + " a one-shot of " + source->get_clip()->get_name().ToUtf8() + ", still playing " +
        (source->get_isPlaying() ? "yes" : "no") + ", time inside the clip " + (time >= 0.0f && time < 1.0f ? "yes" : "no"));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Chime, c)
{
    using Brelloq::Demo::Chime;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Chime");
    MR_FIELD(c, chimeAfter, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_ScriptTone, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
}
