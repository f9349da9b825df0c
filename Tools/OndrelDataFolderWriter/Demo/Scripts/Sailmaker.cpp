/*
 * Supplies a sprite atlas on demand and then checks what the sprite gained from it. Enabling hooks
 * two handlers into the atlas manager: a request for the right tag is answered through the
 * callback it brings, and the later registration raises a flag. Update sees that flag and reports
 * once, outside the manager's own callback.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Sailmaker.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"

namespace Brelloq::Demo
{
namespace
{
void SailmakerSay(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

// Lets the reports name an absent atlas, sprite or texture as "none".
std::string SailmakerName(mr::Ref<OndrelEngine::Object> object)
{
    return object ? object->get_name().ToUtf8() : std::string("none");
}
} // namespace

void Sailmaker::OnEnable()
{
    // The delegate is kept in a field so that OnDisable can take the same one out again.
    m_RequestHandler = mr::New<AtlasManager::RequestAtlasCallback>(mr::Bind<&Sailmaker::OnAtlasRequested>(mr::Ref<Sailmaker>(this)));
    // Combined with the handlers already there; a plain assignment would drop other listeners.
    AtlasManager::atlasRequested() = mr::Combine(AtlasManager::atlasRequested(), m_RequestHandler);
    m_RegisteredHandler = mr::New<AtlasManager::AtlasAction>(mr::Bind<&Sailmaker::OnAtlasRegistered>(mr::Ref<Sailmaker>(this)));
    AtlasManager::onAtlasRegistered().Add(m_RegisteredHandler);
}

// Undoes both hooks of OnEnable, so a disabled component no longer answers requests and enabling
// it again does not make it answer twice.
void Sailmaker::OnDisable()
{
    AtlasManager::atlasRequested() = mr::Remove(AtlasManager::atlasRequested(), m_RequestHandler);
    AtlasManager::onAtlasRegistered().Remove(m_RegisteredHandler);
}

void Sailmaker::OnAtlasRequested(mr::String tag, mr::Ref<AtlasManager::AtlasAction> action)
{
    const std::string wanted = tag.ToUtf8();
    // Without an atlas to give, or for another tag, the request is logged and its callback is left
    // uncalled.
    if (!atlas || wanted != atlasTag.ToUtf8())
    {
        SailmakerSay("Sailmaker: the atlas \"" + wanted + "\" was requested; it is not one of ours");
        return;
    }
    SailmakerSay("Sailmaker: the atlas \"" + wanted + "\" was requested; answered with " + SailmakerName(atlas));
    // Handing the atlas to the callback is the answer itself; the log line comes first so that it
    // precedes whatever the callback sets off.
    action->Invoke(atlas);
}

void Sailmaker::OnAtlasRegistered(mr::Ref<OndrelEngine::U2D::SpriteAtlas> registered)
{
    SailmakerSay("Sailmaker: " + SailmakerName(registered) + " is registered");
    m_Registered = true;
}

void Sailmaker::Update()
{
    ++m_Updates;
    // Waits for the registration, then lets one report through.
    if (!m_Registered || m_Reported)
        return;
    m_Reported = true;
    // A missing atlas or sprite counts as not binding, so the report is still written.
    const bool binds = atlas && sprite && atlas->CanBindTo(sprite);
    mr::Ref<OndrelEngine::Texture2D> texture = sprite ? sprite->get_texture() : nullptr;
    SailmakerSay("Sailmaker: " + SailmakerName(atlas) + (binds ? " binds " : " does not bind ") + SailmakerName(sprite) + ", which draws from " +
        SailmakerName(texture));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Sailmaker, c)
{
    using Brelloq::Demo::Sailmaker;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Sailmaker");
    MR_FIELD(c, atlas, mr::Public);
    MR_FIELD(c, atlasTag, mr::Public);
    MR_FIELD(c, sprite, mr::Public);
    MR_FIELD(c, m_RequestHandler, mr::Private);
    MR_FIELD(c, m_RegisteredHandler, mr::Private);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Registered, mr::Private);
    MR_FIELD(c, m_Reported, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, OnDisable, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnAtlasRequested, mr::Private);
    MR_METHOD(c, OnAtlasRegistered, mr::Private);
}
