#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Chime.h"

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
} // namespace ChimeDetail

void Chime::Start()
{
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
    if (++m_Updates != chimeAfter)
        return;
    mr::Ref<OndrelEngine::AudioSource> source = GetComponent<OndrelEngine::AudioSource>();
    if (!OndrelEngine::Object::op_Implicit(source))
        return;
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
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
}
