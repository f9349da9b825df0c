/*
 * Logs the pose of a small rig at fixed frame intervals and counts its chimes. LateUpdate and
 * Chime share m_Frames: LateUpdate advances it, and both stop logging once it passes reportUntil.
 * The rig is found by its place in the tree, the arm as the first child and the hand as the arm's
 * first child.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Mobile.h"

#include <cstdio>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq::Demo
{
void Mobile::LateUpdate()
{
    ++m_Frames;
    // The test for zero has to come before the remainder, which would divide by zero. With 10 and
    // 600, frames 10, 20 and so on up to 600 report, 60 lines in all.
    if (reportEvery <= 0 || m_Frames > reportUntil || m_Frames % reportEvery != 0)
        return;
    mr::Ref<OndrelEngine::Transform> root = get_transform();
    if (!root || root->get_childCount() == 0)
        return;
    mr::Ref<OndrelEngine::Transform> arm = root->GetChild(0);
    if (!arm || arm->get_childCount() == 0)
        return;
    mr::Ref<OndrelEngine::Transform> hand = arm->GetChild(0);
    const OndrelEngine::Vector3 position = arm->get_localPosition();
    const OndrelEngine::Vector3 scale = hand->get_localScale();
    const OndrelEngine::Quaternion rotation = hand->get_localRotation();
    char text[256];
    // Nine significant digits are enough to tell any two float values apart.
    std::snprintf(text, sizeof(text), "Mobile: frame %d time %.9g arm %.9g %.9g %.9g hand scale %.9g %.9g %.9g rotation %.9g %.9g %.9g %.9g", m_Frames,
        static_cast<double>(OndrelEngine::Time::get_time()), position.x, position.y, position.z, scale.x, scale.y, scale.z, rotation.x, rotation.y,
        rotation.z, rotation.w);
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text));
}

void Mobile::Chime(mr::String text)
{
    // Counted before the window test, so the total includes chimes that are not logged.
    ++m_Chimes;
    // Reported in the same window as the bone reports: a log line is managed garbage, and a chime
    // every loop for the rest of a long run would grow the managed heap until its next collection.
    if (m_Frames > reportUntil)
        return;
    char line[160];
    std::snprintf(line, sizeof(line), "Mobile: chime %d (%s) at time %.9g", m_Chimes, text ? text.ToUtf8().c_str() : "", static_cast<double>(OndrelEngine::Time::get_time()));
    OndrelEngine::Debug::Log(mr::String::FromUtf8(line));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Mobile, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Mobile");
    MR_FIELD(c, reportEvery, mr::Public);
    MR_FIELD(c, reportUntil, mr::Public);
    MR_FIELD(c, m_Frames, mr::Private);
    MR_FIELD(c, m_Chimes, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, LateUpdate, mr::Private);
    MR_METHOD(c, Chime, mr::Private);
}
