// CloudDebugPanel: a developer panel drawn with the immediate-mode GUI that exercises the cloud
// backend: five buttons log or change the level progression's synced int and the scene flow's
// synced text, and ask the backend to synchronise. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class CloudDebugPanel : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(CloudDebugPanel, OndrelEngine::MonoBehaviour)
public:
    static constexpr int32_t kButtonCount = 5;
    static constexpr int32_t kRandomTextLength = 50;
    static constexpr std::u16string_view kAlphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

    void ctor() { Base::ctor(); }
    // Makes sure the cloud-sync controller exists and runs the application's start-up.
    static void Boot();
    static bool HasAppManager();
    void OnGUI();
    // What button n (0 to 4, in drawing order) does when pressed.
    static void Press(int32_t button);
    static mr::String ButtonText(int32_t button);
    // length characters of the alphabet, each at a random index; 0 or less gives "".
    static mr::String RandomText(int32_t length);
};
} // namespace Brelloq
