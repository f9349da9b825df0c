/*
 * Gives a new configuration its default values and answers static questions about the stored one.
 * Some queries build on others: IsDebugLevelAtLeast asks IsDebugBuild before it touches the debug
 * record, and GetVersion parses what GetVersionText puts together. ApplyServiceTexts chooses a
 * text pair by release mode and sends it to AppServiceRoot. No answer is kept between calls, so
 * each query looks the configuration up again.
 */
#include "Game/Config/GameConfig.h"

#include "Game/Services/AppServiceRoot.h"
#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
namespace
{
// Takes the length from the view, so the text needs no terminating zero.
mr::String ConfigText(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}
} // namespace

void GameConfig::ctor()
{
    // A configuration with nothing else stored counts as a release build; the debug queries answer
    // false until this is cleared.
    releaseMode = true;
    versionName = u"1.0"_ms;
    levelLimitBase = 1;
    networkTimeout = 5.0f;
    sceneStartDelay = 0.5f;
    duration23 = 10.0f;
    reviewDelaySeconds = 10;
    // The lists and the array below start as empty objects rather than null, so their counts can
    // be read on a new configuration. Only texts28 starts with entries.
    texts26 = mr::New<TextList>();
    texts27 = mr::New<TextList>();
    texts28 = mr::New<TextList>();
    texts28->Add(u"en"_ms);
    texts28->Add(u"de"_ms);
    texts28->Add(u"fr"_ms);
    pickingValues = mr::Array<int32_t>::New(0);
    factor32 = 1.0f;
    textWrapWidth = 25;
    tallScreenSizeFactor = 1.1f;
    // The fields are set before the base constructor runs, the order that field initialisers have
    // in managed code.
    Base::ctor();
}

bool GameConfig::IsVariant4()
{
    mr::Ref<GameConfig> config = SingletonInstance();
    return config && config->variant == 4;
}

bool GameConfig::IsVariant5()
{
    mr::Ref<GameConfig> config = SingletonInstance();
    return config && config->variant == 5;
}

bool GameConfig::IsDebugBuild()
{
    mr::Ref<GameConfig> config = SingletonInstance();
    // False stands for two cases, release mode and no configuration, so a false answer does not
    // prove that the asset was found.
    return config && !config->releaseMode;
}

mr::Ref<DebugSettings> GameConfig::GetDebugSettings()
{
    mr::Ref<GameConfig> config = SingletonInstance();
    if (!config)
        return nullptr;
    if (config->releaseMode)
        OndrelEngine::Debug::LogError(u"GameConfig: the debug settings were asked for in a release build"_ms);
    return config->debugSettings;
}

bool GameConfig::IsDebugLevelAtLeast(int32_t n)
{
    // Must come first: GetDebugSettings logs an error in release mode, and this test keeps level
    // queries from causing it.
    if (!IsDebugBuild())
        return false;
    mr::Ref<DebugSettings> settings = GetDebugSettings();
    // The level is inclusive: a debugLevel of 2 answers true for n up to 2 and false from 3. A
    // missing record answers false for any n, also for 0.
    return settings && settings->debugLevel >= n;
}

mr::String GameConfig::GetVersionText()
{
    mr::Ref<GameConfig> config = SingletonInstance();
    if (!config)
        return ConfigText(kFallbackVersion);
    const mr::String separator = ConfigText(kVersionSeparator);
    // The build number is joined on before the replacement, so one pass cleans the whole text. A
    // versionName of "1_2" with buildNumber 34 gives "1_2.34" and then "1.2.34"; the default name
    // "1.0" with buildNumber 7 gives "1.0.7".
    mr::String text = mr::String::Concat(config->versionName, separator, mr::String::FromUtf8(std::to_string(config->buildNumber).c_str()));
    return text.Replace(ConfigText(kVersionReplaced), separator);
}

mr::Ref<System::Version> GameConfig::GetVersion()
{
    const mr::String text = GetVersionText();
    mr::Ref<System::Version> version;
    // A System::Version holds two to four numbers, so versionName can contribute at most three
    // before the build number.
    if (GameUtil::TryParseVersion(text, version))
        return version;
    OndrelEngine::Debug::LogError(mr::String::Concat(u"GameConfig: the version text does not parse: "_ms, text));
    GameUtil::TryParseVersion(ConfigText(kFallbackVersion), version);
    return version;
}

void GameConfig::ApplyServiceTexts()
{
    mr::Ref<GameConfig> config = SingletonInstance();
    if (!config)
        return;
    mr::Ref<ServicePairs> pairs = config->servicePairs;
    // Null both when there are no pairs at all and when the chosen one is missing, so the one
    // error below covers both. The other pair is not tried instead: a release build without its
    // second pair does not send the debug texts.
    mr::Ref<ServicePair> pair = pairs ? (config->releaseMode ? pairs->second : pairs->first) : nullptr;
    if (!pair)
    {
        OndrelEngine::Debug::LogError(u"GameConfig: no analytics service texts are configured"_ms);
        return;
    }
    pair->Apply();
}

void ServicePair::Apply()
{
    AppServiceRoot::SetKeys(gameKey, secretKey);
}

bool GameConfig::IsOpenUpTo(int32_t index)
{
    mr::Ref<GameConfig> config = SingletonInstance();
    // openLevelsCount acts as the highest open index, not as a number of levels: 5 answers true
    // for index 5 and false for 6.
    return config && config->openLevelsSwitch && config->openLevelsCount >= index;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ServicePair, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ServicePair").Serializable();
    MR_FIELD(c, gameKey, mr::Public);
    MR_FIELD(c, secretKey, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Apply, mr::Public);
}

MR_DESCRIBE(Brelloq::ServicePairs, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ServicePairs").Serializable();
    MR_FIELD(c, first, mr::Public);
    MR_FIELD(c, second, mr::Public);
    MR_CTOR(c, ctor);
}

// Not marked Serializable as the two pair types are: this is a ScriptableObject, an object of its
// own that the configuration refers to.
MR_DESCRIBE(Brelloq::DebugSettings, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DebugSettings");
    MR_FIELD(c, forceTextReload, mr::Public);
    MR_FIELD(c, debugLevel, mr::Public);
    MR_CTOR(c, ctor);
}

// The fields are listed in the order of the header, whose numbers give their places in the stored
// asset. A field added or moved in one list has to be added or moved in the other.
MR_DESCRIBE(Brelloq::GameConfig, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameConfig");
    MR_FIELD(c, releaseMode, mr::Public);
    MR_FIELD(c, showInfoSuffix, mr::Public);
    MR_FIELD(c, offlineMode, mr::Public);
    MR_FIELD(c, openLevelsSwitch, mr::Public);
    MR_FIELD(c, restrictedMode, mr::Public);
    MR_FIELD(c, switch6, mr::Public);
    MR_FIELD(c, variant, mr::Public);
    MR_FIELD(c, number8, mr::Public);
    MR_FIELD(c, versionName, mr::Public);
    MR_FIELD(c, buildNumber, mr::Public);
    MR_FIELD(c, displayName, mr::Public);
    MR_FIELD(c, servicePairs, mr::Public);
    MR_FIELD(c, levelLimitBase, mr::Public);
    MR_FIELD(c, levelLimitStep, mr::Public);
    MR_FIELD(c, openLevelsCount, mr::Public);
    MR_FIELD(c, checkUrlsOnline, mr::Public);
    MR_FIELD(c, networkTimeout, mr::Public);
    MR_FIELD(c, switch18, mr::Public);
    MR_FIELD(c, switch19, mr::Public);
    MR_FIELD(c, reference20, mr::Public);
    MR_FIELD(c, debugSettings, mr::Public);
    MR_FIELD(c, sceneStartDelay, mr::Public);
    MR_FIELD(c, duration23, mr::Public);
    MR_FIELD(c, reviewDelaySeconds, mr::Public);
    MR_FIELD(c, factor25, mr::Public);
    MR_FIELD(c, texts26, mr::Public);
    MR_FIELD(c, texts27, mr::Public);
    MR_FIELD(c, texts28, mr::Public);
    MR_FIELD(c, pickingValues, mr::Public);
    MR_FIELD(c, reference30, mr::Public);
    MR_FIELD(c, number31, mr::Public);
    MR_FIELD(c, factor32, mr::Public);
    MR_FIELD(c, reference33, mr::Public);
    MR_FIELD(c, reference34, mr::Public);
    MR_FIELD(c, textWrapWidth, mr::Public);
    MR_FIELD(c, reference36, mr::Public);
    MR_FIELD(c, tallScreenSizeFactor, mr::Public);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, IsVariant4, mr::Public);
    MR_STATIC_METHOD(c, IsVariant5, mr::Public);
    MR_STATIC_METHOD(c, IsDebugBuild, mr::Public);
    MR_STATIC_METHOD(c, GetDebugSettings, mr::Public);
    MR_STATIC_METHOD(c, IsDebugLevelAtLeast, mr::Public);
    MR_STATIC_METHOD(c, GetVersionText, mr::Public);
    MR_STATIC_METHOD(c, GetVersion, mr::Public);
    MR_STATIC_METHOD(c, ApplyServiceTexts, mr::Public);
    MR_STATIC_METHOD(c, IsOpenUpTo, mr::Public);
}
