/*
 * Drives an animator's "moving" parameter from a count of updates and logs the resulting pose.
 * Update and LateUpdate keep separate counters, so switching and reporting have independent
 * limits. The log reads the animator's state and two nested child transforms, which lets a run be
 * compared frame by frame.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Ambler.h"

#include <cstdio>

#include "Managed/OndrelEngine/AnimationModule/Animator.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq::Demo
{
void Ambler::Update()
{
    ++m_Updates;
    // With startAt 3 and stopAt 6, the count of 3 sets the parameter and 6 clears it. If both are
    // equal, it is set and not cleared.
    if (m_Updates != startAt && m_Updates != stopAt)
        return;
    // Without an animator at that count the switch is skipped, not retried, as the counter has
    // moved on.
    if (mr::Ref<OndrelEngine::Animator> animator = GetComponent<OndrelEngine::Animator>())
        animator->SetBool(OndrelEngine::Animator::StringToHash(mr::String::FromUtf8("moving")), m_Updates == startAt);
}

void Ambler::LateUpdate()
{
    ++m_Frames;
    // Frames that return early below still use up the reporting limit.
    if (m_Frames > reportUntil)
        return;
    mr::Ref<OndrelEngine::Animator> animator = GetComponent<OndrelEngine::Animator>();
    mr::Ref<OndrelEngine::Transform> root = get_transform();
    if (!animator || !root || root->get_childCount() == 0)
        return;
    // Both objects are found by child order, not name, so reordering the hierarchy changes what is
    // reported.
    mr::Ref<OndrelEngine::Transform> thigh = root->GetChild(0);
    if (!thigh || thigh->get_childCount() == 0)
        return;
    mr::Ref<OndrelEngine::Transform> shin = thigh->GetChild(0);
    const OndrelEngine::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
    const OndrelEngine::Vector3 position = thigh->get_localPosition();
    const OndrelEngine::Vector3 scale = shin->get_localScale();
    char text[320];
    // Nine significant digits are enough to recover each float exactly.
    std::snprintf(text, sizeof(text), "Ambler: frame %d dt %.9g state %d time %.9g transition %d thigh %.9g %.9g %.9g shin scale %.9g %.9g %.9g", m_Frames,
        static_cast<double>(OndrelEngine::Time::get_deltaTime()), state.get_shortNameHash(), static_cast<double>(state.get_normalizedTime()),
        animator->IsInTransition(0) ? 1 : 0, position.x, position.y, position.z, scale.x, scale.y, scale.z);
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Ambler, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Ambler");
    MR_FIELD(c, startAt, mr::Public);
    MR_FIELD(c, stopAt, mr::Public);
    MR_FIELD(c, reportUntil, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Frames, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, LateUpdate, mr::Private);
}
