// The demo's audio probe on the camera: at its start it reports its object's audio source as the
// scene stored it (clip, length, whether it plays) through the managed audio API; after
// `chimeAfter` updates it plays the clip once more as a one-shot at half volume and reports that
// the source still plays, its time inside the clip. Main thread.
#pragma once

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
};
} // namespace Brelloq::Demo
