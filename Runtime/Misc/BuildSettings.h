// BuildSettings: the project-wide manager (slot 10) that carries what the build step recorded
// about the player: the scenes in build order, plug-ins to preload, VR devices, build tags and
// GUID, rendering and debug switches, the engine version that wrote the data, class and script
// hashes and the graphics APIs. Read once at start-up, read-only afterwards. Main thread.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash128.h"

// A class's type record stored as its persistent class id ("Type*"): -1 stands for null, an id
// without a registered class reads as the registry's placeholder record.
struct PersistentTypeReference
{
    const TypeRecord* type = nullptr;

    static const char* GetTypeString() { return "Type*"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        SInt32 persistentID = type != nullptr ? type->persistentTypeID : -1;
        transfer.TransferBasicData(persistentID);
        if constexpr (TransferFunction::IsReading())
        {
            type = nullptr;
            if (persistentID != -1)
            {
                if (TypeManager* types = GetTypeManager())
                {
                    type = types->FindTypeByPersistentID(persistentID);
                    if (type == nullptr)
                        type = types->FindOrCreateUnregisteredType(persistentID);
                }
            }
        }
    }
};

// Pairs stored in a "map" node: the count, then the pairs, in list order.
template<class TFirst, class TSecond>
struct StoredPairList
{
    using Pair = std::pair<TFirst, TSecond>;
    std::vector<Pair> items;
};

template<class TFirst, class TSecond>
struct SerializeTraits<StoredPairList<TFirst, TSecond>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = true;
    static constexpr size_t kMinimalByteSize = 4;
    static const char* GetTypeString() { return CommonString::k_map; }
    template<class TransferFunction>
    static void Transfer(StoredPairList<TFirst, TSecond>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.items);
    }
};

class BuildSettings final : public GlobalGameManager
{
public:
    using RuntimeClassHashes = StoredPairList<PersistentTypeReference, Hash128>;
    using ScriptHashes = StoredPairList<Hash128, Hash128>;

    explicit BuildSettings(MemLabelId label);
    ~BuildSettings() override;

    const TypeRecord* GetType() const override;
    // Names the levels "level0", "level1", … one per scene.
    void AfterLoad(int mode) override;

    // The level name of a scene index; empty for a negative or too large index.
    core::string GetLevelName(int sceneIndex) const;
    // The build index of a scene given by name or path (ASCII case-insensitive); -1 when none.
    int GetSceneIndex(const core::string& name) const;

    const std::vector<core::string>& GetScenes() const { return m_Scenes; }
    const std::vector<core::string>& GetPreloadedPlugins() const { return m_PreloadedPlugins; }
    const std::vector<core::string>& GetEnabledVRDevices() const { return m_EnabledVRDevices; }
    const std::vector<core::string>& GetBuildTags() const { return m_BuildTags; }
    const GUID& GetBuildGUID() const { return m_BuildGUID; }
    // Sorted by type record, then by hash, so that lookups can bisect.
    const std::vector<RuntimeClassHashes::Pair>& GetRuntimeClassHashes() const { return m_RuntimeClassHashes.items; }
    const std::vector<ScriptHashes::Pair>& GetScriptHashes() const { return m_ScriptHashes.items; }
    bool GetEnableDynamicBatching() const { return m_EnableDynamicBatching; }
    bool GetHasShadows() const { return m_HasShadows; }
    bool GetHasSoftShadows() const { return m_HasSoftShadows; }
    bool GetHasLocalLightShadows() const { return m_HasLocalLightShadows; }
    bool GetIsDebugBuild() const { return m_IsDebugBuild; }
    bool GetUsesOnMouseEvents() const { return m_UsesOnMouseEvents; }
    bool GetHasClusterRendering() const { return m_HasClusterRendering; }
    const core::string& GetAuthToken() const { return m_AuthToken; }
    const core::string& GetVersion() const { return m_Version; }
    // Renderer ids in preference order.
    const dynamic_array<int32_t>& GetGraphicsAPIs() const { return m_GraphicsAPIs; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(BuildSettings)

private:
    template<class TransferFunction>
    void CheckVersion(TransferFunction& transfer);

    std::vector<core::string> m_Scenes;
    std::vector<core::string> m_LevelNames;
    std::vector<core::string> m_PreloadedPlugins;
    std::vector<core::string> m_EnabledVRDevices;
    std::vector<core::string> m_BuildTags;
    GUID m_BuildGUID;
    RuntimeClassHashes m_RuntimeClassHashes;
    ScriptHashes m_ScriptHashes;
    bool m_EnableDynamicBatching = true;
    bool m_HasShadows = true;
    bool m_HasSoftShadows = true;
    bool m_HasLocalLightShadows = true;
    bool m_IsDebugBuild = true;
    bool m_UsesOnMouseEvents = true;
    bool m_HasClusterRendering = false;
    core::string m_AuthToken;
    core::string m_Version;
    dynamic_array<int32_t> m_GraphicsAPIs;
};

// The manager in slot 10 without a class check (null before the managers load); the IfExists
// form also checks the class.
BuildSettings* GetBuildSettings();
BuildSettings* GetBuildSettingsIfExists();

// The scene path the build step stores for a name: "Assets/" in front unless the name already
// begins with that directory, ".ondrel" behind unless it already ends with it.
core::string ConvertSceneNameToPath(const core::string& name);

// The oldest engine version whose build settings the player reads.
inline constexpr const char* kOldestCompatibleBuildSettingsVersion = "5.0.0a1";
