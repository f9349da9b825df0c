// The add-on framework of audio plug-ins: script objects attached to a source or a listener for
// a spatializer or ambisonic decoder plug-in (AudioSourceAddon, AudioListenerAddon), the records
// that name which add-on class serves which plug-in, and OndrelEngine.AudioExtensionManager,
// which finds, starts, updates and stops them (it keeps the active source add-ons and checks a
// few of them each audio update). Nothing in the engine adds definitions, so every lookup finds
// none until one is added. Main thread.
#pragma once

#include "Managed/OndrelEngine/AudioModule/AudioModuleAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/PropertyName.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace OndrelEngine
{
class AudioListener;
class AudioSource;

class AudioSourceAddon : public ScriptableObject
{
    MR_CLASS(AudioSourceAddon, ScriptableObject)
public:
    mr::Ref<AudioSource> m_OwnerSource;
    /// Position in the manager's active list, -1 when not listed.
    int32_t m_ActiveIndex;

    void ctor()
    {
        m_ActiveIndex = -1;
        Base::ctor();
    }
    mr::Ref<AudioSource> get_source() { return m_OwnerSource; }
    virtual void SetProperty(PropertyName name, float value) {}
    virtual void OnPlay() {}
    virtual void OnStop() {}
    virtual void OnUpdate() {}
};

class AudioListenerAddon : public ScriptableObject
{
    MR_CLASS(AudioListenerAddon, ScriptableObject)
public:
    mr::Ref<AudioListener> m_OwnerListener;

    void ctor() { Base::ctor(); }
    mr::Ref<AudioListener> get_listener() { return m_OwnerListener; }
    virtual void SetProperty(PropertyName name, float value) {}
    virtual void OnUpdate() {}
};

/// Names an add-on class by its namespace, class and assembly; the type is resolved once.
class AudioAddonTypeInfo : public mr::Object
{
    MR_CLASS(AudioAddonTypeInfo, mr::Object)
public:
    mr::String m_Namespace;
    mr::String m_ClassName;
    mr::String m_AssemblyName;
    mr::Ref<System::Type> m_CachedType;

    void ctor() { Base::ctor(); }
    /// The class, looked up in the named assembly (the audio module's when none is named), then as written.
    mr::Ref<System::Type> GetAddonType();
};

class AudioAddonDefinition : public mr::Object
{
    MR_CLASS(AudioAddonDefinition, mr::Object)
public:
    PropertyName m_PluginNameId;
    mr::Ref<AudioAddonTypeInfo> m_TypeInfo;

    void ctor() { Base::ctor(); }
};

class AudioExtensionManager : public mr::Object
{
    MR_CLASS(AudioExtensionManager, mr::Object)
public:
    using DefinitionList = System::Collections::Generic::List<mr::Ref<AudioAddonDefinition>>;
    using SourceAddonList = System::Collections::Generic::List<mr::Ref<AudioSourceAddon>>;
    struct Statics
    {
        mr::Ref<DefinitionList> s_ListenerSpatializerDefinitions;
        mr::Ref<DefinitionList> s_SourceSpatializerDefinitions;
        mr::Ref<DefinitionList> s_SourceAmbisonicDefinitions;
        mr::Ref<SourceAddonList> s_ActiveSourceAddons;
        int32_t s_NextStopCheckIndex;
        bool s_BuiltinAddonsEnsured;
        PropertyName s_SourceAddonNameId;
        PropertyName s_ListenerAddonNameId;
    };
    MR_STATICS(Statics)
public:

    static void cctor();
    /// The audio manager's active listener (the one added last), or null.
    static mr::Ref<OndrelEngine::Object> GetAudioListener();
    static mr::Ref<AudioSourceAddon> AddSourceSpatializerAddon(mr::Ref<AudioSource> source);
    static mr::Ref<AudioSourceAddon> AddSourceAmbisonicAddon(mr::Ref<AudioSource> source);
    static mr::Ref<AudioListenerAddon> AddListenerSpatializerAddon(mr::Ref<AudioListener> listener);
    /// Hands the source's extension properties stored under the add-on's name to the add-on, then clears them.
    static void ApplySourceAddonProperties(mr::Ref<AudioSourceAddon> addon, mr::String name);
    static void ApplyListenerAddonProperties(mr::Ref<AudioListenerAddon> addon, mr::String name);
    static void TrackSourceAddon(mr::Ref<AudioSourceAddon> addon);
    static void UntrackSourceAddon(mr::Ref<AudioSourceAddon> addon);
    static void StartSourceAddon(mr::Ref<AudioSourceAddon> addon);
    /// Each audio update: the listener's add-on, every active source add-on, then a slice of the stop check.
    static void UpdateAddons();
    static void EnsureBuiltinAddons();
};
} // namespace OndrelEngine
