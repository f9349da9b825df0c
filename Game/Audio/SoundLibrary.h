// SoundLibrary: the game's sound asset, loaded once from the resources. Its cues are numbered
// sounds (index = cue number) and its extra sounds are found by clip or resource path (the chapter
// music among them). The static lookups work on the loaded asset; a missing asset or cue number is
// logged and answers a silent entry. Main thread.
#pragma once

#include "Game/Audio/SoundEntry.h"
#include "Game/Singletons/AssetSingleton.h"
#include "Managed/OndrelEngine/AudioModule/AudioSource.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class SoundLibrary : public AssetSingleton<SoundLibrary>
{
    MR_CLASS(SoundLibrary, AssetSingleton<SoundLibrary>)
public:
    using EntryList = System::Collections::Generic::List<mr::Ref<SoundEntry>>;

    // Settings of the asset that no code here reads; they keep their places in stored data.
    int32_t version;
    float settingA;
    float settingB;
    float settingC;
    float settingD;
    float settingE;
    mr::Ref<EntryList> cues;
    mr::Ref<EntryList> extraSounds;
    mr::Ref<System::Collections::Generic::List<mr::String>> notes;
    float settingF;

    void ctor()
    {
        settingA = 1.0f;
        settingB = 1.1f;
        settingC = 160.0f;
        settingD = 30.0f;
        settingE = 30.0f;
        cues = mr::New<EntryList>();
        extraSounds = mr::New<EntryList>();
        notes = mr::New<System::Collections::Generic::List<mr::String>>();
        settingF = 1.0f;
        Base::ctor();
    }

    // cues[n]; a number outside the cues (or no library) logs and gives a new silent entry. The
    // loaded asset's entry is read in place (cues are asked for many times a frame).
    static mr::Ref<SoundEntry> GetEntry(int32_t cue)
    {
        SoundLibrary* library = StaticsStorage().instance.get();
        if (library != nullptr && library->cues && static_cast<uint32_t>(cue) < static_cast<uint32_t>(library->cues->get_Count()))
            if (mr::Ref<SoundEntry> entry = library->cues->get_Item(cue))
                return entry;
        return FindEntry(cue);
    }
    // GetEntry without the loaded asset's quick path: the asset looked up when none is loaded yet.
    static mr::Ref<SoundEntry> FindEntry(int32_t cue);
    static float GetVolume(int32_t cue) { return GetEntry(cue)->get_Volume(); }
    static mr::Ref<OndrelEngine::AudioClip> GetClip(int32_t cue) { return GetEntry(cue)->get_Clip(); }
    // The first cue whose clip is the clip, or null.
    static mr::Ref<SoundEntry> FindByClip(mr::Ref<OndrelEngine::AudioClip> clip);
    // The first extra sound whose resource path equals the text (ordinal), or null.
    static mr::Ref<SoundEntry> FindByPath(mr::String path);
    // The first extra sound whose clip's name equals the text (ordinal), or null.
    static mr::Ref<SoundEntry> FindByName(mr::String name);
    // The volume of the clip's cue; 1.0 with an error for a null clip or one without a cue.
    static float GetVolumeForClip(mr::Ref<OndrelEngine::AudioClip> clip);
    // The source's volume = the volume of its clip's entry (cues, then extra sounds) x factor; not
    // found and report set: an error naming the clip (or the source).
    static void ApplyVolume(mr::Ref<OndrelEngine::AudioSource> source, bool report, float factor);

private:
    static mr::Ref<SoundEntry> FindIn(mr::Ref<EntryList> list, mr::Ref<OndrelEngine::AudioClip> clip);
};
} // namespace Brelloq
