// AudioVolumeTween: a float tween that fades the volume of the object's audio source up to the
// volume the sound library gives the source's clip. Without an audio source the tween has no
// target (the tween base's one error). A forced activation lets the fade play rather than jump to
// its end. Main thread.
#pragma once

#include "Game/Tweens/FloatTweenBehaviour.h"

namespace Brelloq
{
class AudioVolumeTween : public FloatTweenBehaviour
{
    MR_CLASS(AudioVolumeTween, FloatTweenBehaviour)
public:
    void ctor() { Base::ctor(); }
    // The source's volume; to = the library's volume of its clip when it has one.
    mr::Ref<Accessor> CreateAccessor() override;
    bool CompleteWhenForced() override { return false; }
};
} // namespace Brelloq
