// The add-on bookkeeping of OndrelEngine.AudioExtensionManager: finding an add-on for a source or
// listener by plug-in name, forwarding the stored extension properties, the active source list
// and its time-sliced stop check.
#include "Managed/OndrelEngine/AudioModule/AudioAddons.h"

#include "Managed/OndrelEngine/AudioModule/AudioSettings.h"
#include "Managed/OndrelEngine/AudioModule/AudioSource.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine
{
namespace AudioAddonsDetail
{
// The module's own assembly, for add-on classes named without one.
constexpr const char* kDefaultAddonAssembly = "OndrelEngine.AudioModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Starts from a zero id and then runs the managed constructor on the value, which fills in the id
// for the text.
PropertyName NameOf(mr::String text)
{
    PropertyName name{0};
    name.ctor(text);
    return name;
}

// Names are compared by id alone; the text plays no part once NameOf has run.
bool SameName(PropertyName a, PropertyName b)
{
    return a.id == b.id;
}

// A null type gives a default string instead of a null reference error.
mr::String TypeNameOf(mr::Ref<System::Type> type)
{
    return type ? type->get_Name() : mr::String();
}

// The definitions' add-on for one object: the first definition whose plug-in name matches and
// whose class gives a live add-on. `names` are the plug-in names to compare, `make` creates the
// object's add-on from a type.
template<class Addon, class MakeAddon>
mr::Ref<Addon> FindAddon(mr::Ref<AudioExtensionManager::DefinitionList> definitions, bool alsoAmbisonic, bool ambisonicOnly, MakeAddon make)
{
    // List order is precedence. A definition that matches but yields no live add-on does not end
    // the search; the next one is tried, and null comes back only when the list runs out.
    for (int32_t i = 0; i < definitions->get_Count(); ++i)
    {
        mr::Ref<AudioAddonDefinition> definition = definitions->get_Item(i);
        if (!definition)
            mr::ThrowNullReference();
        // The two flags choose the plug-in names. Source spatializers pass false, false and match
        // the spatializer only; source ambisonics pass false, true and match the decoder only;
        // listeners pass true, false and match either one.
        bool matches = SameName(definition->m_PluginNameId,
            NameOf(ambisonicOnly ? AudioSettings::GetAmbisonicDecoderPluginName() : AudioSettings::GetSpatializerPluginName()));
        if (!matches && alsoAmbisonic)
            matches = SameName(definition->m_PluginNameId, NameOf(AudioSettings::GetAmbisonicDecoderPluginName()));
        if (!matches)
            continue;
        // Tested only after a name match, so a definition for some other plug-in may lack its type
        // info without an exception.
        if (!definition->m_TypeInfo)
            mr::ThrowNullReference();
        mr::Ref<System::Type> type = definition->m_TypeInfo->GetAddonType();
        mr::Ref<Addon> addon = make(type);
        if (!OndrelEngine::Object::op_Implicit(addon))
            continue;
        return addon;
    }
    return nullptr;
}
} // namespace AudioAddonsDetail

// For namespace "Game", class "Echo" and no assembly, it tries "Game.Echo" with the default
// assembly appended, then plain "Game.Echo". With assembly "Plugins" it tries "Game.Echo, Plugins"
// and nothing else.
mr::Ref<System::Type> AudioAddonTypeInfo::GetAddonType()
{
    // Once a type is found, later changes to the three names have no effect. A failed lookup
    // stores null, so the next call searches again.
    if (m_CachedType)
        return m_CachedType;
    // A null or empty namespace leaves the bare class name, without a leading dot.
    mr::String name = m_Namespace && m_Namespace.get_Length() > 0 ? mr::String::Concat(m_Namespace, mr::String::FromUtf8("."), m_ClassName) : m_ClassName;
    mr::Ref<System::Type> type;
    if (!m_AssemblyName || m_AssemblyName.get_Length() == 0)
    {
        type = System::Type::GetType(mr::String::Concat(name, mr::String::FromUtf8(", "), mr::String::FromUtf8(AudioAddonsDetail::kDefaultAddonAssembly)));
        if (!type)
            type = System::Type::GetType(name);
    }
    else
    {
        type = System::Type::GetType(mr::String::Concat(name, mr::String::FromUtf8(", "), m_AssemblyName));
    }
    m_CachedType = type;
    return type;
}

// The other methods use these lists without a null check, so they must exist first. An id of 0 in
// the two name fields means that no name has been recorded yet, which is what the Apply methods
// test for.
void AudioExtensionManager::cctor()
{
    Statics& s = StaticsStorage();
    s.s_ListenerSpatializerDefinitions = mr::New<DefinitionList>();
    s.s_SourceSpatializerDefinitions = mr::New<DefinitionList>();
    s.s_SourceAmbisonicDefinitions = mr::New<DefinitionList>();
    s.s_ActiveSourceAddons = mr::New<SourceAddonList>();
    s.s_NextStopCheckIndex = 0;
    s.s_BuiltinAddonsEnsured = false;
    s.s_SourceAddonNameId = PropertyName{0};
    s.s_ListenerAddonNameId = PropertyName{0};
}

// Typed as the base object; UpdateAddons checks the class before treating it as a listener.
mr::Ref<OndrelEngine::Object> AudioExtensionManager::GetAudioListener()
{
    return MR_ICALL("OndrelEngine.AudioExtensionManager::GetAudioListener()", mr::Ref<OndrelEngine::Object> (*)())();
}

// Safe to repeat in effect: a source that already has a live add-on gets the same one back, and
// its stored properties are not applied again. Null means that the source is not spatialized or
// that no definition served it.
mr::Ref<AudioSourceAddon> AudioExtensionManager::AddSourceSpatializerAddon(mr::Ref<AudioSource> source)
{
    if (!source)
        mr::ThrowNullReference();
    if (!source->get_spatializeInternal())
        return nullptr;
    // Tests for a live object, not just a non-null reference, so an add-on that has since been
    // destroyed is replaced.
    if (OndrelEngine::Object::op_Implicit(source->m_SpatializerAddon))
        return source->m_SpatializerAddon;
    EnsureBuiltinAddons();
    mr::Ref<AudioSourceAddon> addon = AudioAddonsDetail::FindAddon<AudioSourceAddon>(S().s_SourceSpatializerDefinitions, false, false,
        [&](mr::Ref<System::Type> type) { return source->AddSpatializerAddon(type); });
    if (!addon)
        return nullptr;
    // The owner must be set before the properties are applied, because ApplySourceAddonProperties
    // reaches the source through the add-on and throws when it is null.
    addon->m_OwnerSource = source;
    source->m_SpatializerAddon = addon;
    ApplySourceAddonProperties(addon, AudioAddonsDetail::TypeNameOf(addon->GetType()));
    return addon;
}

// Unlike the spatializer path, this neither asks whether the source is spatialized nor applies
// stored extension properties.
mr::Ref<AudioSourceAddon> AudioExtensionManager::AddSourceAmbisonicAddon(mr::Ref<AudioSource> source)
{
    if (!source)
        mr::ThrowNullReference();
    if (OndrelEngine::Object::op_Implicit(source->m_AmbisonicAddon))
        return source->m_AmbisonicAddon;
    EnsureBuiltinAddons();
    mr::Ref<AudioSourceAddon> addon = AudioAddonsDetail::FindAddon<AudioSourceAddon>(S().s_SourceAmbisonicDefinitions, false, true,
        [&](mr::Ref<System::Type> type) { return source->AddAmbisonicAddon(type); });
    if (!addon)
        return nullptr;
    addon->m_OwnerSource = source;
    source->m_AmbisonicAddon = addon;
    return addon;
}

// The listener has a single add-on slot, and a definition for either the spatializer or the
// ambisonic decoder can fill it.
mr::Ref<AudioListenerAddon> AudioExtensionManager::AddListenerSpatializerAddon(mr::Ref<AudioListener> listener)
{
    if (!listener)
        mr::ThrowNullReference();
    if (OndrelEngine::Object::op_Implicit(listener->m_SpatializerAddon))
        return listener->m_SpatializerAddon;
    EnsureBuiltinAddons();
    mr::Ref<AudioListenerAddon> addon = AudioAddonsDetail::FindAddon<AudioListenerAddon>(S().s_ListenerSpatializerDefinitions, true, false,
        [&](mr::Ref<System::Type> type) { return listener->AddSpatializerAddon(type); });
    if (!addon)
        return nullptr;
    // Set before the properties are applied, which read the listener from the add-on.
    addon->m_OwnerListener = listener;
    listener->m_SpatializerAddon = addon;
    ApplyListenerAddonProperties(addon, AudioAddonsDetail::TypeNameOf(addon->GetType()));
    return addon;
}

void AudioExtensionManager::ApplySourceAddonProperties(mr::Ref<AudioSourceAddon> addon, mr::String name)
{
    Statics& s = S();
    if (s.s_SourceAddonNameId.id == 0)
        s.s_SourceAddonNameId = AudioAddonsDetail::NameOf(name);
    // The loop has no condition of its own; it ends inside, once the index reaches the property
    // count. Owner and count are read afresh on each pass, so a change made by an overridden
    // SetProperty is seen.
    for (int32_t i = 0;; ++i)
    {
        mr::Ref<AudioSource> source = addon->m_OwnerSource;
        if (!source)
            mr::ThrowNullReference();
        if (i >= source->GetNumExtensionProperties())
        {
            // Clearing waits until every entry has been looked at, since the values are read from
            // the source itself. With no properties at all this runs on the first pass.
            source->ClearExtensionProperties(s.s_SourceAddonNameId);
            return;
        }
        if (AudioAddonsDetail::SameName(source->ReadExtensionName(i), s.s_SourceAddonNameId))
            addon->SetProperty(source->ReadExtensionPropertyName(i), source->ReadExtensionPropertyValue(i));
    }
}

void AudioExtensionManager::ApplyListenerAddonProperties(mr::Ref<AudioListenerAddon> addon, mr::String name)
{
    Statics& s = S();
    if (s.s_ListenerAddonNameId.id == 0)
        s.s_ListenerAddonNameId = AudioAddonsDetail::NameOf(name);
    // Works as the source version does, with the listener as owner and its own recorded name.
    for (int32_t i = 0;; ++i)
    {
        mr::Ref<AudioListener> listener = addon->m_OwnerListener;
        if (!listener)
            mr::ThrowNullReference();
        if (i >= listener->GetNumExtensionProperties())
        {
            listener->ClearExtensionProperties(s.s_ListenerAddonNameId);
            return;
        }
        if (AudioAddonsDetail::SameName(listener->ReadExtensionName(i), s.s_ListenerAddonNameId))
            addon->SetProperty(listener->ReadExtensionPropertyName(i), listener->ReadExtensionPropertyValue(i));
    }
}

// Keeps the rule that an add-on's m_ActiveIndex is its place in the active list. An index other
// than -1 means already listed, so a second call adds no duplicate.
void AudioExtensionManager::TrackSourceAddon(mr::Ref<AudioSourceAddon> addon)
{
    EnsureBuiltinAddons();
    if (addon->m_ActiveIndex != -1)
        return;
    mr::Ref<SourceAddonList> active = S().s_ActiveSourceAddons;
    active->Add(addon);
    // Taken after the Add: with three add-ons already listed the count is now 4 and the new index
    // 3.
    addon->m_ActiveIndex = active->get_Count() - 1;
}

// Removes without shifting the list, by moving the last entry into the gap. From A, B, C, D,
// removing B at 1 puts D at 1 with index 1, drops place 3 and leaves A, D, C. List order is
// therefore not kept.
void AudioExtensionManager::UntrackSourceAddon(mr::Ref<AudioSourceAddon> addon)
{
    mr::Ref<SourceAddonList> active = S().s_ActiveSourceAddons;
    const int32_t index = addon->m_ActiveIndex;
    // Covers an add-on that was never listed (-1) as well as an index beyond the end; the list
    // stays as it is.
    if (index < 0 || index >= active->get_Count())
    {
        addon->m_ActiveIndex = -1;
        return;
    }
    const int32_t last = active->get_Count() - 1;
    mr::Ref<AudioSourceAddon> moved = active->get_Item(last);
    active->set_Item(index, moved);
    moved->m_ActiveIndex = index;
    active->RemoveAt(last);
    // Must come last: when the add-on is itself the last entry, moved is the same object and has
    // just been given its old index again.
    addon->m_ActiveIndex = -1;
}

// OnPlay runs on every start, even for an add-on already listed; only the tracking is skipped
// then.
void AudioExtensionManager::StartSourceAddon(mr::Ref<AudioSourceAddon> addon)
{
    if (!OndrelEngine::Object::op_Implicit(addon))
        return;
    addon->OnPlay();
    TrackSourceAddon(addon);
}

void AudioExtensionManager::UpdateAddons()
{
    EnsureBuiltinAddons();
    mr::Ref<OndrelEngine::Object> found = GetAudioListener();
    // The class is compared exactly before the reference is retyped; an object of another class
    // counts as no listener.
    mr::Ref<AudioListener> listener =
        found && found.ObjectStart()->GetClass() == mr::ClassOf<AudioListener>() ? mr::Ref<AudioListener>::FromObject(found.ObjectStart()) : nullptr;
    if (OndrelEngine::Object::op_Implicit(listener))
    {
        // Asked for on each update: it returns the live add-on if there is one and otherwise
        // searches again, so a definition added later is still picked up.
        mr::Ref<AudioListenerAddon> addon = AddListenerSpatializerAddon(listener);
        if (OndrelEngine::Object::op_Implicit(addon))
            addon->OnUpdate();
    }
    Statics& s = S();
    mr::Ref<SourceAddonList> active = s.s_ActiveSourceAddons;
    // Playing state is not tested here, so an add-on whose source has just stopped still gets
    // OnUpdate until the check below reaches it.
    for (int32_t i = 0; i < active->get_Count(); ++i)
        active->get_Item(i)->OnUpdate();

    // The stop check visits an eighth of the list (and one more) per update, resuming where it ended.
    if (s.s_NextStopCheckIndex >= active->get_Count())
        s.s_NextStopCheckIndex = 0;
    // Fixed before the loop so that removals do not shorten the slice. With 20 add-ons, 20 / 8 + 1
    // gives 3 visits, so a full round takes 7 updates.
    const int32_t count = active->get_Count();
    if (count == 0)
        return;
    for (int32_t visit = 0; visit < count / 8 + 1 && active->get_Count() > 0; ++visit)
    {
        // Repeated per visit because a removal can leave the index at the end: with five entries
        // and index 4 removed, the count is 4 and the check goes on at 0.
        if (s.s_NextStopCheckIndex >= active->get_Count())
            s.s_NextStopCheckIndex = 0;
        mr::Ref<AudioSourceAddon> addon = active->get_Item(s.s_NextStopCheckIndex);
        mr::Ref<AudioSource> source = addon->m_OwnerSource;
        // A destroyed, disabled or silent source all count as stopped.
        if (OndrelEngine::Object::op_Implicit(source) && source->get_enabled() && source->get_isPlaying())
        {
            s.s_NextStopCheckIndex = s.s_NextStopCheckIndex + 1 >= active->get_Count() ? 0 : s.s_NextStopCheckIndex + 1;
            continue;
        }
        // The former last add-on takes this place: the index stays.
        addon->OnStop();
        // Follows OnStop, so the add-on is still listed while its own stop code runs.
        UntrackSourceAddon(addon);
    }
}

void AudioExtensionManager::EnsureBuiltinAddons()
{
    Statics& s = S();
    if (s.s_BuiltinAddonsEnsured)
        return;
    // The plug-in names are read once; this engine ships no add-on of its own.
    AudioSettings::GetSpatializerPluginName();
    AudioSettings::GetAmbisonicDecoderPluginName();
    // Set last: if reading a name throws, the flag stays false and the next call tries again.
    s.s_BuiltinAddonsEnsured = true;
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::AudioSourceAddon, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine", "AudioSourceAddon");
    MR_CTOR(c, ctor);
    MR_FIELD(c, m_OwnerSource, mr::Private);
    MR_FIELD(c, m_ActiveIndex, mr::Internal);
    MR_PROPERTY_GET(c, source);
    // The virtual methods have empty bodies in the base class, so an add-on overrides just those
    // it needs.
    MR_METHOD(c, SetProperty, mr::Public).Virtual();
    MR_METHOD(c, OnPlay, mr::Public).Virtual();
    MR_METHOD(c, OnStop, mr::Public).Virtual();
    MR_METHOD(c, OnUpdate, mr::Public).Virtual();
}
// Has no play or stop methods and no list index: the listener's add-on is updated directly, not
// through the active list.
MR_DESCRIBE(OndrelEngine::AudioListenerAddon, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine", "AudioListenerAddon");
    MR_CTOR(c, ctor);
    MR_FIELD(c, m_OwnerListener, mr::Private);
    MR_PROPERTY_GET(c, listener);
    MR_METHOD(c, SetProperty, mr::Public).Virtual();
    MR_METHOD(c, OnUpdate, mr::Public).Virtual();
}
MR_DESCRIBE(OndrelEngine::AudioAddonTypeInfo, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine", "AudioAddonTypeInfo").Sealed();
    MR_CTOR(c, ctor);
    MR_FIELD(c, m_Namespace, mr::Internal);
    MR_FIELD(c, m_ClassName, mr::Internal);
    MR_FIELD(c, m_AssemblyName, mr::Internal);
    MR_FIELD(c, m_CachedType, mr::Private);
    MR_METHOD(c, GetAddonType, mr::Internal);
}
MR_DESCRIBE(OndrelEngine::AudioAddonDefinition, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine", "AudioAddonDefinition").Sealed();
    MR_CTOR(c, ctor);
    MR_FIELD(c, m_PluginNameId, mr::Internal);
    MR_FIELD(c, m_TypeInfo, mr::Internal);
}
MR_DESCRIBE(OndrelEngine::AudioExtensionManager, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine", "AudioExtensionManager");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, s_ListenerSpatializerDefinitions, mr::Private);
    MR_STATIC_FIELD(c, s_SourceSpatializerDefinitions, mr::Private);
    MR_STATIC_FIELD(c, s_SourceAmbisonicDefinitions, mr::Private);
    MR_STATIC_FIELD(c, s_ActiveSourceAddons, mr::Private);
    MR_STATIC_FIELD(c, s_NextStopCheckIndex, mr::Private);
    MR_STATIC_FIELD(c, s_BuiltinAddonsEnsured, mr::Private);
    MR_STATIC_FIELD(c, s_SourceAddonNameId, mr::Private);
    MR_STATIC_FIELD(c, s_ListenerAddonNameId, mr::Private);
    // These methods are internal, so managed access rules keep them to this assembly, and the
    // state above is private to the class.
    MR_STATIC_METHOD(c, GetAudioListener, mr::Internal);
    MR_STATIC_METHOD(c, AddSourceSpatializerAddon, mr::Internal);
    MR_STATIC_METHOD(c, AddSourceAmbisonicAddon, mr::Internal);
    MR_STATIC_METHOD(c, AddListenerSpatializerAddon, mr::Internal);
    MR_STATIC_METHOD(c, ApplySourceAddonProperties, mr::Internal);
    MR_STATIC_METHOD(c, ApplyListenerAddonProperties, mr::Internal);
    MR_STATIC_METHOD(c, TrackSourceAddon, mr::Internal);
    MR_STATIC_METHOD(c, UntrackSourceAddon, mr::Internal);
    MR_STATIC_METHOD(c, StartSourceAddon, mr::Internal);
    MR_STATIC_METHOD(c, UpdateAddons, mr::Internal);
    MR_STATIC_METHOD(c, EnsureBuiltinAddons, mr::Internal);
}
