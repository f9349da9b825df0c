/*
 * Logs what the physics callbacks bring to one object and sums them up when it is destroyed. Each
 * callback raises its own counter; collisions after the first are counted silently, while trigger
 * entries and exits are logged one by one. OnDestroy then reads the three counters. The describe
 * block registers the fields and callbacks by name.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Tally.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq::Demo
{
namespace
{
void TallyLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

std::string NameOf(mr::Ref<OndrelEngine::GameObject> object)
{
    // A reference that tests false yields "nothing", so get_name is not called on it.
    return OndrelEngine::Object::op_Implicit(object) ? object->get_name().ToUtf8() : std::string("nothing");
}

// Gives three decimals: -0.0004 scales to -0.4, rounds to -0.0, and adding 0.0 turns that into
// plain zero.
std::string Fixed(double value)
{
    char text[32];
    // Rounded first, so that a value a hair below zero prints as 0.000 rather than -0.000.
    std::snprintf(text, sizeof(text), "%.3f", std::round(value * 1000.0) / 1000.0 + 0.0);
    return text;
}
} // namespace

void Tally::OnCollisionEnter(mr::Ref<OndrelEngine::Collision> collision)
{
    // The count rises before either test, so later collisions and a null argument still count;
    // only the call that makes it 1 can log.
    if (++m_CollisionEnters > 1 || !collision)
        return;
    mr::Array<OndrelEngine::ContactPoint> points = collision->get_contacts();
    // A null contact array counts as zero points, and the normal is then left out.
    const int32_t count = points ? points.get_Length() : 0;
    std::string text = "Tally: OnCollisionEnter with " + NameOf(collision->get_gameObject()) + ", contact points " + std::to_string(count);
    if (count > 0)
    {
        const OndrelEngine::Vector3 normal = points[0].get_normal();
        text += ", normal " + Fixed(normal.x) + " " + Fixed(normal.y) + " " + Fixed(normal.z);
    }
    TallyLog(text);
}

void Tally::OnTriggerEnter(mr::Ref<OndrelEngine::Collider> other)
{
    ++m_TriggerEnters;
    TallyLog("Tally: OnTriggerEnter " + NameOf(other->get_gameObject()));
}

void Tally::OnTriggerExit(mr::Ref<OndrelEngine::Collider> other)
{
    ++m_TriggerExits;
    TallyLog("Tally: OnTriggerExit " + NameOf(other->get_gameObject()));
}

void Tally::OnDestroy()
{
    TallyLog("Tally: OnCollisionEnter " + std::to_string(m_CollisionEnters) + ", OnTriggerEnter " + std::to_string(m_TriggerEnters) +
        ", OnTriggerExit " + std::to_string(m_TriggerExits) + ", rests at height " + Fixed(get_transform()->get_position().y));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Tally, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Tally");
    MR_FIELD(c, m_CollisionEnters, mr::Private);
    MR_FIELD(c, m_TriggerEnters, mr::Private);
    MR_FIELD(c, m_TriggerExits, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnCollisionEnter, mr::Private);
    MR_METHOD(c, OnTriggerEnter, mr::Private);
    MR_METHOD(c, OnTriggerExit, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
}
