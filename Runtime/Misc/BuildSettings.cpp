/*
 * Holds the settings stored with a build, above all its scene list, and translates between scene
 * indices, names and paths. Transfer moves the fields in a fixed order and, when reading, also
 * checks the version and sorts the class hashes. AfterLoad must follow a read, since it derives
 * the level names that GetLevelName returns, while GetSceneIndex searches the scene paths
 * directly. The free functions at the end fetch the manager from its slot and build a scene path
 * from a name.
 */
#include "Runtime/Misc/BuildSettings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
// The constant exists for its initialiser, which attaches the factory and object size to the class
// type during static initialisation.
const bool kBuildSettingsAttached = AttachClassImplementation(
    ClassType::BuildSettings, ClassImplementation{&BuildSettings::Produce, static_cast<int32_t>(sizeof(BuildSettings)), nullptr, nullptr, nullptr});

constexpr int kBuildSettingsIndex = 10;

namespace BuildSettingsPaths
{
bool EqualIgnoringCase(const core::string& a, const core::string& b)
{
    // Equal sizes are required first; otherwise comparing only a's length would accept a mere
    // prefix of b.
    return a.size() == b.size() && StrNICmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Whether the path begins with the directory (case-insensitive), the match ending at a '/' or
// at the end of the path.
bool BeginsWithDirectory(const core::string& path, const char* directory)
{
    const size_t length = std::strlen(directory);
    if (path.size() < length || StrNICmp(path.c_str(), directory, length) != 0)
        return false;
    // "assets/Intro" begins with "Assets", but "AssetsOld/Intro" does not, as the character at
    // index 6 is 'O'.
    return path.size() == length || path.c_str()[length] == '/';
}
} // namespace BuildSettingsPaths
} // namespace

BuildSettings::BuildSettings(MemLabelId label)
    : GlobalGameManager(label), m_AuthToken(label), m_Version("1.6.0", label), m_GraphicsAPIs(label)
{
}

BuildSettings::~BuildSettings()
{
}

Object* BuildSettings::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(BuildSettings, label)(label);
}

const TypeRecord* BuildSettings::GetType() const
{
    return &ClassType::BuildSettings;
}

void BuildSettings::AfterLoad(int mode)
{
    GlobalGameManager::AfterLoad(mode);
    // Names depend on position alone, so scene 3 becomes "level3". Resizing drops names left from
    // a longer list when the settings are loaded again.
    m_LevelNames.resize(m_Scenes.size());
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        m_LevelNames[i] = Format("level%d", static_cast<int>(i));
}

core::string BuildSettings::GetLevelName(int sceneIndex) const
{
    // The sign is tested before the cast, which would turn a negative index into a huge one. Until
    // AfterLoad has run the list is empty, so any index yields an empty string.
    if (sceneIndex < 0 || static_cast<size_t>(sceneIndex) >= m_LevelNames.size())
        return core::string();
    return m_LevelNames[static_cast<size_t>(sceneIndex)];
}

int BuildSettings::GetSceneIndex(const core::string& name) const
{
    using namespace BuildSettingsPaths;
    // Without a slash the name is compared with bare file names: "intro" finds
    // "Assets/Levels/Intro.ondrel". Only the stored side loses its extension, so the name must
    // come without one. If several scenes share a file name, the lowest index wins.
    if (name.find('/') == core::string::npos)
    {
        for (size_t i = 0; i < m_Scenes.size(); ++i)
        {
            if (EqualIgnoringCase(DeletePathNameExtension(GetLastPathNameComponent(m_Scenes[i])), name))
                return static_cast<int>(i);
        }
        return -1;
    }
    // Full paths are tried over the whole list first, so an exact path beats a shortened match at
    // a lower index.
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        if (EqualIgnoringCase(m_Scenes[i], name))
            return static_cast<int>(i);
    }
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        // "Assets/Levels/Intro.ondrel" is reduced to "Levels/Intro" before comparing. A path
        // outside Assets loses just its extension and keeps its first directory.
        core::string reduced = DeletePathNameExtension(m_Scenes[i]);
        if (BeginsWithDirectory(reduced, "Assets"))
            reduced = DeleteFirstPathNameComponent(reduced);
        if (EqualIgnoringCase(reduced, name))
            return static_cast<int>(i);
    }
    return -1;
}

template<class TransferFunction>
void BuildSettings::CheckVersion(TransferFunction& transfer)
{
    // Data written before the oldest compatible engine version (or with a version text that does
    // not parse) cannot be used. The reader only marks the manager; the start-up loader then fails
    // on its normal path instead of the process ending inside a read.
    EngineVersion stored;
    EngineVersion oldest;
    oldest.Parse(kOldestCompatibleBuildSettingsVersion);
    // Parse returns null for text it cannot read; the test below then stops before comparing a
    // version that was never filled in.
    const bool parsed = stored.Parse(m_Version.c_str()) != nullptr;
    const bool incompatible = !parsed || stored.IsOlderThan(oldest);
    if (incompatible)
        ErrorString("Incompatible build settings.");
    // Called with false as well, so every read sets the mark afresh.
    SetFailedToLoad(incompatible);
}

// The order of the calls is the order of the stored data, and reading and writing share it.
// Moving, adding or removing a field, or an Align, changes the layout and needs matching data.
template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    TransferAlignedArray(transfer, m_Scenes, "scenes");
    TransferAlignedArray(transfer, m_PreloadedPlugins, "preloadedPlugins");
    TransferAlignedArray(transfer, m_EnabledVRDevices, "enabledVRDevices");
    TransferAlignedArray(transfer, m_BuildTags, "buildTags");
    TransferField(transfer, m_BuildGUID, "buildGUID");
    TransferField(transfer, m_HasShadows, "hasShadows");
    TransferField(transfer, m_HasSoftShadows, "hasSoftShadows");
    TransferField(transfer, m_HasLocalLightShadows, "hasLocalLightShadows");
    TransferField(transfer, m_EnableDynamicBatching, "enableDynamicBatching");
    TransferField(transfer, m_IsDebugBuild, "isDebugBuild");
    TransferField(transfer, m_UsesOnMouseEvents, "usesOnMouseEvents");
    TransferField(transfer, m_HasClusterRendering, "hasClusterRendering");
    transfer.Align();
    TransferField(transfer, m_Version, "m_Version");
    TransferField(transfer, m_AuthToken, "m_AuthToken");
    // Has to come after m_Version has been read. An incompatible version does not stop the
    // transfer; the remaining fields are still read.
    if constexpr (TransferFunction::IsReading())
        CheckVersion(transfer);
    TransferField(transfer, m_RuntimeClassHashes, "runtimeClassHashes");
    TransferField(transfer, m_ScriptHashes, "scriptHashes");
    TransferField(transfer, m_GraphicsAPIs, "m_GraphicsAPIs");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // Sorts by type address, then by hash. Addresses can differ from run to run, so the order
        // holds only within this process and is set up again on every read.
        std::sort(m_RuntimeClassHashes.items.begin(), m_RuntimeClassHashes.items.end(),
            [](const RuntimeClassHashes::Pair& a, const RuntimeClassHashes::Pair& b) {
                // std::less gives a total order even for pointers to unrelated objects, which the
                // built-in < does not promise.
                if (a.first.type != b.first.type)
                    return std::less<const TypeRecord*>()(a.first.type, b.first.type);
                return a.second < b.second;
            });
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

BuildSettings* GetBuildSettings()
{
    // The cast is unchecked, so the slot must hold a BuildSettings; the variant below passes the
    // expected class type along with the index.
    return static_cast<BuildSettings*>(GetGameManager(kBuildSettingsIndex));
}

BuildSettings* GetBuildSettingsIfExists()
{
    return GetGameManagerIfExistsAs<BuildSettings>(kBuildSettingsIndex, ClassType::BuildSettings);
}

// "Levels/Intro" becomes "Assets/Levels/Intro.ondrel", and a path that already has both parts is
// returned unchanged. An empty name gives "Assets/.ondrel", so callers should rule that out first.
core::string ConvertSceneNameToPath(const core::string& name)
{
    core::string path = name;
    if (!BuildSettingsPaths::BeginsWithDirectory(path, "Assets"))
        path = core::string("Assets/") + path;
    if (!EndsWith(path, ".ondrel"))
        path += ".ondrel";
    return path;
}
