/*
 * The clip is loaded lazily and kept in the entry, so later requests return it without another
 * load. Problems with the stored data end in silence, with a null clip or a volume of 0.
 */
#include "Game/Audio/SoundEntry.h"

#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
mr::Ref<OndrelEngine::AudioClip> SoundEntry::LoadClip()
{
    if (OndrelEngine::Object::op_Implicit(clip))
        return clip;
    // An entry without a path gives null and no report.
    if (!resourcePath || resourcePath.get_Length() == 0)
        return nullptr;
    clip = GameUtil::LoadResource<OndrelEngine::AudioClip>(resourcePath);
    if (!IsLive(clip))
    {
        // Clearing the field means the next request tries the load again; only the report is
        // limited to one.
        clip = nullptr;
        if (!reportedLoad)
        {
            reportedLoad = true;
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"SoundEntry: no sound clip at the resource path "_ms, resourcePath)));
        }
    }
    return clip;
}

float SoundEntry::get_Volume()
{
    // There is no upper limit: 1.5 is returned as it is, while -0.5 gives 0. NaN fails this
    // comparison and also gives 0.
    if (volume >= 0.0f)
        return volume;
    if (!reportedVolume)
    {
        reportedVolume = true;
        OndrelEngine::Debug::LogWarning(mr::Ref<mr::Object>(mr::String::Concat(u"SoundEntry: a negative volume plays silent: "_ms,
            resourcePath ? resourcePath : u"(no path)"_ms)));
    }
    return 0.0f;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SoundEntry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SoundEntry").Serializable();
    MR_FIELD(c, clip, mr::Public);
    MR_FIELD(c, resourcePath, mr::Public);
    MR_FIELD(c, volume, mr::Public);
    MR_FIELD(c, playRecord, mr::Private).NonSerialized();
    MR_FIELD(c, playRecordClip, mr::Private).NonSerialized();
    MR_FIELD(c, reportedLoad, mr::Private).NonSerialized();
    MR_FIELD(c, reportedVolume, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Clip);
    MR_PROPERTY_GET(c, Volume);
}
