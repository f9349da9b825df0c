// The demo's atlas keeper: it answers the sprite atlas manager's requests for `atlasTag` with
// `atlas`, a stored atlas packing the pennant's sprite (which keeps no texture of its own, so the
// pennant draws nothing until the atlas is registered). It reports each request it hears, the
// registration the manager reports back and, at its next update, whether the atlas binds `sprite`
// and which texture the sprite now draws from. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/U2D/SpriteAtlas.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Sailmaker : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Sailmaker, OndrelEngine::MonoBehaviour)
public:
    using AtlasManager = OndrelEngine::U2D::SpriteAtlasManager;

    mr::Ref<OndrelEngine::U2D::SpriteAtlas> atlas; // the atlas it hands out
    mr::String atlasTag;                           // the tag it answers
    mr::Ref<OndrelEngine::Sprite> sprite;          // a sprite the atlas packs

    void ctor() { Base::ctor(); }
    void OnEnable();
    void OnDisable();
    void Update();
    void OnAtlasRequested(mr::String tag, mr::Ref<AtlasManager::AtlasAction> action);
    void OnAtlasRegistered(mr::Ref<OndrelEngine::U2D::SpriteAtlas> registered);
    mr::Ref<AtlasManager::RequestAtlasCallback> m_RequestHandler;
    mr::Ref<AtlasManager::AtlasAction> m_RegisteredHandler;
    int32_t m_Updates;
    bool m_Registered;
    bool m_Reported;
};
} // namespace Brelloq::Demo
