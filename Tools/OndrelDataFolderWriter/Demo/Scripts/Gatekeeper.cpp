/*
 * Starts a particle system at a chosen update and tallies the trigger messages that follow. Update
 * advances the counter that the other callbacks quote, and the totals are logged when the
 * component is destroyed.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Gatekeeper.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/ParticleSystemModule/ParticleSystem.h"

namespace Brelloq::Demo
{
namespace
{
void GatekeeperLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}
} // namespace

void Gatekeeper::Update()
{
    // The equality test lets one update through: with playAfter = 3, updates 1 and 2 return, 3
    // plays and 4 onwards return again. A value of 0 is already passed at the first update, where
    // the count is 1.
    if (++m_Updates != playAfter)
        return;
    mr::Ref<OndrelEngine::ParticleSystem> particles = GetComponent<OndrelEngine::ParticleSystem>();
    if (!particles)
    {
        GatekeeperLog("Gatekeeper: " + get_name().ToUtf8() + " has no particle system");
        return;
    }
    particles->Play();
    GatekeeperLog("Gatekeeper: " + get_name().ToUtf8() + " plays at update " + std::to_string(m_Updates));
}

void Gatekeeper::OnParticleTrigger()
{
    // Every message is counted but just the first is logged, which avoids building a string for
    // each later one.
    if (++m_Messages == 1)
        GatekeeperLog("Gatekeeper: first trigger message at update " + std::to_string(m_Updates));
}

void Gatekeeper::OnDestroy()
{
    GatekeeperLog("Gatekeeper: told of the gate " + std::to_string(m_Messages) + " times in " + std::to_string(m_Updates) + " updates");
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Gatekeeper, c)
{
    using Brelloq::Demo::Gatekeeper;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Gatekeeper");
    MR_FIELD(c, playAfter, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Messages, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnParticleTrigger, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
}
