/*
 * Looks up sound entries in the loaded sound asset and turns them into volumes for clips and audio
 * sources. A cue number indexes the cues directly, while the searches by clip, path or name walk a
 * list from the front and stop at the first match. FindByClip and ApplyVolume share FindIn;
 * GetVolumeForClip goes through FindByClip and so sees the cues but not the extra sounds. The
 * three public searches answer null when nothing fits, whereas FindEntry and GetVolumeForClip log
 * an error and return a usable default.
 */
#include "Game/Audio/SoundLibrary.h"

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"

namespace Brelloq
{
// GetEntry comes here when its quick path fails, whether the asset was not loaded, the number was
// out of range or the slot was null, so all three are tested again.
mr::Ref<SoundEntry> SoundLibrary::FindEntry(int32_t cue)
{
    mr::Ref<SoundLibrary> library = StaticsStorage().instance;
    if (!library)
        library = SingletonInstance();
    // With three cues, 0 to 2 pass; -1 and 3 fall through to the error.
    if (library && library->cues && cue >= 0 && cue < library->cues->get_Count())
    {
        // A null slot in stored data plays silent like a missing number.
        if (mr::Ref<SoundEntry> entry = library->cues->get_Item(cue))
            return entry;
    }
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"SoundLibrary: no sound for cue "_ms, System::Int32::ToString(cue))));
    // Never null, so GetVolume and GetClip can use the result unchecked. Each failure makes its
    // own entry, so changing one does not touch the asset.
    return mr::New<SoundEntry>();
}

mr::Ref<SoundEntry> SoundLibrary::FindIn(mr::Ref<EntryList> list, mr::Ref<OndrelEngine::AudioClip> clip)
{
    if (!list)
        return nullptr;
    const int32_t count = list->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<SoundEntry> entry = list->get_Item(i);
        // Matches the clip object itself, not its name. Null slots are skipped.
        if (entry && entry->get_Clip().ObjectStart() == clip.ObjectStart())
            return entry;
    }
    return nullptr;
}

mr::Ref<SoundEntry> SoundLibrary::FindByClip(mr::Ref<OndrelEngine::AudioClip> clip)
{
    mr::Ref<SoundLibrary> library = SingletonInstance();
    return library && clip ? FindIn(library->cues, clip) : nullptr;
}

mr::Ref<SoundEntry> SoundLibrary::FindByPath(mr::String path)
{
    mr::Ref<SoundLibrary> library = SingletonInstance();
    if (!library || !library->extraSounds || !path)
        return nullptr;
    const int32_t count = library->extraSounds->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<SoundEntry> entry = library->extraSounds->get_Item(i);
        // Entries without a resource path are passed over before the text comparison.
        if (entry && entry->resourcePath && mr::String::Equals(entry->resourcePath, path))
            return entry;
    }
    return nullptr;
}

mr::Ref<SoundEntry> SoundLibrary::FindByName(mr::String name)
{
    mr::Ref<SoundLibrary> library = SingletonInstance();
    if (!library || !library->extraSounds || !name)
        return nullptr;
    const int32_t count = library->extraSounds->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<SoundEntry> entry = library->extraSounds->get_Item(i);
        if (!entry)
            continue;
        mr::Ref<OndrelEngine::AudioClip> clip = entry->get_Clip();
        // The clip must be live before its name is read, so an entry whose clip is gone cannot
        // match.
        if (IsLive(clip) && mr::String::Equals(clip->get_name(), name))
            return entry;
    }
    return nullptr;
}

float SoundLibrary::GetVolumeForClip(mr::Ref<OndrelEngine::AudioClip> clip)
{
    if (!IsLive(clip))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"SoundLibrary: no clip to find a volume for"_ms));
        return 1.0f;
    }
    // A clip found only among the extra sounds ends in the error below and gets 1.0, although
    // ApplyVolume would find its entry.
    if (mr::Ref<SoundEntry> entry = FindByClip(clip))
        return entry->get_Volume();
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"SoundLibrary: no cue plays the clip "_ms, clip->get_name())),
        OndrelEngine::LogContextRef(clip));
    return 1.0f;
}

void SoundLibrary::ApplyVolume(mr::Ref<OndrelEngine::AudioSource> source, bool report, float factor)
{
    if (!IsLive(source))
        return;
    mr::Ref<OndrelEngine::AudioClip> clip = source->get_clip();
    mr::Ref<SoundEntry> entry;
    if (IsLive(clip))
    {
        if (mr::Ref<SoundLibrary> library = SingletonInstance())
        {
            // The cues win: a clip held by both lists gets the volume of its cue.
            entry = FindIn(library->cues, clip);
            if (!entry)
                entry = FindIn(library->extraSounds, clip);
        }
    }
    if (entry)
    {
        // The volume is set from the entry, not scaled from the source's present value, so
        // repeated calls do not add up: entry volume 0.5 with factor 0.8 gives 0.4 each time.
        source->set_volume(entry->get_Volume() * factor);
        return;
    }
    // Without an entry the source keeps the volume it had, whether or not the error is wanted.
    if (report)
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"SoundLibrary: no sound entry for "_ms,
                                          IsLive(clip) ? clip->get_name() : source->get_name())),
            OndrelEngine::LogContextRef(source));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SoundLibrary, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SoundLibrary");
    MR_FIELD(c, version, mr::Public);
    MR_FIELD(c, settingA, mr::Public);
    MR_FIELD(c, settingB, mr::Public);
    MR_FIELD(c, settingC, mr::Public);
    MR_FIELD(c, settingD, mr::Public);
    MR_FIELD(c, settingE, mr::Public);
    MR_FIELD(c, cues, mr::Public);
    MR_FIELD(c, extraSounds, mr::Public);
    MR_FIELD(c, notes, mr::Public);
    MR_FIELD(c, settingF, mr::Public);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, GetEntry, mr::Public);
    MR_STATIC_METHOD(c, GetVolume, mr::Public);
    MR_STATIC_METHOD(c, GetClip, mr::Public);
    MR_STATIC_METHOD(c, FindByClip, mr::Public);
    MR_STATIC_METHOD(c, FindByPath, mr::Public);
    MR_STATIC_METHOD(c, FindByName, mr::Public);
    MR_STATIC_METHOD(c, GetVolumeForClip, mr::Public);
    MR_STATIC_METHOD(c, ApplyVolume, mr::Public);
}
