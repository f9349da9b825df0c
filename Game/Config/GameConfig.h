// GameConfig: the game's configuration asset, loaded from the resources under its type name and
// never written at run time: build-wide switches (release behaviour, restricted mode, the build
// variant), the version, a few texts and the tuning values the scene behaviours read, with static
// queries over the most common tests. Fields keep their places in the stored asset; those without
// a role here are read by code elsewhere or by nothing (their names give their place). Every query
// fetches the asset through SingletonInstance (which reports a missing one) and answers false, the
// fallback or nothing without it. Main thread.
#pragma once

#include "Game/Singletons/AssetSingleton.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Version.h"

namespace Brelloq
{
// One pair of analytics service texts.
class ServicePair : public mr::Object
{
    MR_CLASS(ServicePair, mr::Object)
public:
    mr::String gameKey;
    mr::String secretKey;
    void ctor() { Base::ctor(); }
    // Hands both texts to the analytics service root (itself and its sender).
    void Apply();
};

// The two pairs: the first for debug builds, the second for release builds.
class ServicePairs : public mr::Object
{
    MR_CLASS(ServicePairs, mr::Object)
public:
    mr::Ref<ServicePair> first;
    mr::Ref<ServicePair> second;
    void ctor() { Base::ctor(); }
};

// The debug record: an editor-only forced reload of the text tables, and the debug level.
class DebugSettings : public OndrelEngine::ScriptableObject
{
    MR_CLASS(DebugSettings, OndrelEngine::ScriptableObject)
public:
    bool forceTextReload;
    int32_t debugLevel;
    void ctor() { Base::ctor(); }
};

class GameConfig : public AssetSingleton<GameConfig>
{
    MR_CLASS(GameConfig, AssetSingleton<GameConfig>)
public:
    using TextList = System::Collections::Generic::List<mr::String>;

    // The version text's separator, the text replaced by it, and the version used when the text
    // does not parse.
    static constexpr std::u16string_view kVersionSeparator = u".";
    static constexpr std::u16string_view kVersionReplaced = u"_";
    static constexpr std::u16string_view kFallbackVersion = u"1.0";

    bool releaseMode;               // 1: clear: debug tests on, the first service pair
    bool showInfoSuffix;            // 2: the settings panel's information line carries a suffix
    bool offlineMode;               // 3: every download wait reports the offline text at once
    bool openLevelsSwitch;          // 4: IsOpenUpTo answers from openLevelsCount
    bool restrictedMode;            // 5: the back key may quit; no links, review prompt, downloads
    bool switch6;                   // 6
    int32_t variant;                // 7: the build variant (IsVariant4, IsVariant5)
    int32_t number8;                // 8
    mr::String versionName;         // 9: the version text's first part
    int32_t buildNumber;            // 10: its second part
    mr::String displayName;         // 11: the name inserted into texts shown to the user
    mr::Ref<ServicePairs> servicePairs; // 12: the analytics service texts (ApplyServiceTexts)
    int32_t levelLimitBase;         // 13: a level group's limit: this ...
    int32_t levelLimitStep;         // 14: ... plus this per step
    int32_t openLevelsCount;        // 15: levels open up to this index when openLevelsSwitch is set
    bool checkUrlsOnline;           // 16: CheckUrl downloads (set) or simulates (clear)
    float networkTimeout;           // 17: seconds
    bool switch18;                  // 18
    bool switch19;                  // 19
    mr::Ref<OndrelEngine::Object> reference20; // 20
    mr::Ref<DebugSettings> debugSettings;      // 21: GetDebugSettings, IsDebugLevelAtLeast
    float sceneStartDelay;          // 22: seconds after a scene begins before loading ends
    float duration23;               // 23
    int32_t reviewDelaySeconds;     // 24: the review prompt's minimum play time
    float factor25;                 // 25
    mr::Ref<TextList> texts26;      // 26
    mr::Ref<TextList> texts27;      // 27
    mr::Ref<TextList> texts28;      // 28
    mr::Array<int32_t> pickingValues; // 29: read by the picking code
    mr::Ref<OndrelEngine::Object> reference30; // 30
    int32_t number31;               // 31
    float factor32;                 // 32
    mr::Ref<OndrelEngine::Object> reference33; // 33
    mr::Ref<OndrelEngine::Object> reference34; // 34
    int32_t textWrapWidth;          // 35: characters per line of wrapped texts
    mr::Ref<OndrelEngine::Object> reference36; // 36
    float tallScreenSizeFactor;     // 37: orthographic size factor on screens taller than 1.9 x wide

    void ctor();

    static bool IsVariant4();
    static bool IsVariant5();
    // releaseMode is clear.
    static bool IsDebugBuild();
    // debugSettings; in release mode an error is logged first, and the record still returned.
    static mr::Ref<DebugSettings> GetDebugSettings();
    // A debug build whose debug level is at least n (never asks for the record in release).
    static bool IsDebugLevelAtLeast(int32_t n);
    // versionName, the separator and buildNumber, with every kVersionReplaced replaced by the
    // separator (inside the name too).
    static mr::String GetVersionText();
    // The version parsed from GetVersionText, or (after an error naming the text) kFallbackVersion.
    static mr::Ref<System::Version> GetVersion();
    // Hands the second service pair (release mode) or the first to AppServiceRoot.
    static void ApplyServiceTexts();
    // Levels open up to index: false while openLevelsSwitch is off, else openLevelsCount >= index.
    static bool IsOpenUpTo(int32_t index);
};
} // namespace Brelloq
