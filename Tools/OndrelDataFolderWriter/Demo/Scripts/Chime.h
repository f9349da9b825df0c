// The demo's audio probe on the camera: at its start it reports its object's audio source as the
// scene stored it (clip, length, whether it plays) through the managed audio API; after
// `chimeAfter` updates it plays the clip once more as a one-shot at half volume and reports that
// the source still plays, its time inside the clip. At its start it also makes a clip from script,
// "ScriptTone" (a second of a 660 Hz sine its reader generates as the clip streams), plays it as a
// one-shot 10 updates after the first and, 60 updates after that, says whether the reader was
// asked for samples. Main thread (the reader: the audio kit's).
#pragma once

#include "Managed/OndrelEngine/AudioModule/AudioClip.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Chime : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Chime, OndrelEngine::MonoBehaviour)
public:
    int32_t chimeAfter; // the update that plays the one-shot

    void ctor() { Base::ctor(); }
    void Start();
    void Update();
    int32_t m_Updates;
    mr::Ref<OndrelEngine::AudioClip> m_ScriptTone;
};
} // namespace Brelloq::Demo
