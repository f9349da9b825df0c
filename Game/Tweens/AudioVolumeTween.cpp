/*
 * Lets a float tween read and write an audio source's volume, and chooses the end of the fade
 * while the accessor is built.
 */
#include "Game/Tweens/AudioVolumeTween.h"

#include "Game/Audio/SoundLibrary.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/AudioModule/AudioSource.h"

namespace Brelloq
{
mr::Ref<AudioVolumeTween::Accessor> AudioVolumeTween::CreateAccessor()
{
    mr::Ref<OndrelEngine::AudioSource> source = GetComponent<OndrelEngine::AudioSource>();
    if (!IsLive(source))
        return nullptr;
    // The library is asked once per accessor, so a clip swapped in later does not change the
    // fade's end. Without a clip, `to` keeps the value it had.
    if (mr::Ref<OndrelEngine::AudioClip> clip = source->get_clip(); IsLive(clip))
        to = SoundLibrary::GetVolumeForClip(clip);
    return mr::New<Accessor>(mr::New<System::Func<float>>(mr::FromLambda([source]() { return source->get_volume(); })),
        mr::New<System::Action<float>>(mr::FromLambda([source](float volume) { source->set_volume(volume); })));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AudioVolumeTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AudioVolumeTween");
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
    MR_METHOD(c, CompleteWhenForced, mr::Public).Virtual();
}
