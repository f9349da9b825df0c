#include "Game/UI/UiScreenManager.h"

#include "Game/Behaviours/SoundToggleAndBackKey.h"
#include "Game/Config/GameConfig.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"

namespace Brelloq
{
bool UiScreenManager::IsBackPressed()
{
    const bool pressed = OndrelEngine::Input::GetKeyDown(OndrelEngine::KeyCode::Escape) || OndrelEngine::Input::GetMouseButtonUp(3);
    if (!pressed)
        return false;
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    if (!config || !config->restrictedMode)
        return pressed;
    mr::Ref<mr::Object> found(OndrelEngine::Object::FindObjectOfType(mr::TypeOf<SoundToggleAndBackKey>()));
    if (mr::Ref<SoundToggleAndBackKey> soundAndBack = mr::As<SoundToggleAndBackKey>(found))
        soundAndBack->SetToggle(false);
    return pressed;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::UiScreenManager, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "UiScreenManager");
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, IsBackPressed, mr::Public);
}
