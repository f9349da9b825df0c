// PlatformVisibility: shows its object (and switches a list of behaviours with it) only on some
// platforms, only on desktop or only on mobile devices, or not in release or restricted builds.
// It decides once at start and can be asked again with Refresh. Main thread.
#pragma once

#include <array>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class PlatformVisibility : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(PlatformVisibility, OndrelEngine::MonoBehaviour)
public:
    using PlatformList = System::Collections::Generic::List<int32_t>;
    static constexpr int32_t kDesktopDeviceType = 3;
    // What addFixedPlatforms appends: the desktop players (macOS, Windows, Linux) and the web.
    static constexpr std::array<int32_t, 4> kFixedPlatforms{0, 2, 13, 17};

    // 0: hidden on the listed platforms (shown elsewhere); any other value: shown only on them.
    int32_t listMode;
    bool addFixedPlatforms;
    // Engine platform values, or the game's platform numbers.
    mr::Ref<PlatformList> platforms;
    bool hideInRelease;
    // Visible exactly on desktop devices; decides before every other rule.
    bool desktopOnly;
    // Visible exactly on other devices; decides before the platform and build rules.
    bool mobileOnly;
    bool unusedFlag; // kept for the stored data; not read
    bool hideInRestrictedMode;
    // Switched on and off together with the object.
    mr::Array<mr::Ref<OndrelEngine::Behaviour>> behaviours;

    void ctor();

    void Start();
    // The object and the behaviours take ShouldShow (evaluate) or false (hidden without asking).
    void Refresh(bool evaluate);
    bool ShouldShow();
    // Whether the device being a desktop equals desktop.
    static bool DeviceClassIs(bool desktop);
};
} // namespace Brelloq
