/*
 * Samples an animated body's hands at whole seconds of its clip and logs them for comparison. The
 * work sits in LateUpdate because the animator writes the bones between Update and LateUpdate;
 * earlier, the hands would still hold the previous frame's pose.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Poser.h"

#include <cmath>
#include <cstdio>

#include "Managed/OndrelEngine/AnimationModule/Animator.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq::Demo
{
void Poser::LateUpdate()
{
    // Counts every frame, including those that log nothing, so reportUntil limits frames and not
    // reports.
    ++m_Frames;
    if (m_Frames > reportUntil)
        return;
    mr::Ref<OndrelEngine::Animator> animator = GetComponent<OndrelEngine::Animator>();
    mr::Ref<OndrelEngine::Transform> root = get_transform();
    if (!animator || !root || !leftHand || !rightHand)
        return;
    const float time = animator->GetCurrentAnimatorStateInfo(0).get_normalizedTime() * 3.0f;
    // Normalised time grows by 1 per loop: 1.34 becomes 4.02 s, then 1.02 s within the clip, which
    // is 0.02 from pose 1 and is skipped. Just before the loop closes the pose rounds to 3.
    const float clipTime = std::fmod(time, 3.0f);
    const int pose = static_cast<int>(std::lround(clipTime));
    if (std::fabs(clipTime - static_cast<float>(pose)) > 0.011f) // a frame of at most 0.02 s falls inside
        return;
    // Taken in the root's frame, so moving or turning the whole body does not change the numbers.
    const OndrelEngine::Vector3 left = root->InverseTransformPoint(leftHand->get_position());
    const OndrelEngine::Vector3 right = root->InverseTransformPoint(rightHand->get_position());
    char text[256];
    std::snprintf(text, sizeof(text), "Poser: frame %d time %.6f pose %d left hand %.6f %.6f %.6f right hand %.6f %.6f %.6f", m_Frames,
        static_cast<double>(time), pose,
        left.x, left.y, left.z, right.x, right.y, right.z);
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Poser, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Poser");
    MR_FIELD(c, leftHand, mr::Public);
    MR_FIELD(c, rightHand, mr::Public);
    MR_FIELD(c, reportUntil, mr::Public);
    MR_FIELD(c, m_Frames, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, LateUpdate, mr::Private);
}
