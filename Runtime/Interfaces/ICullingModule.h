// The occlusion module's interface: the baked occlusion data of the loaded scenes as the
// renderer scene needs it (the static renderers in the data's order, their slots in the
// renderer-id table, the per-camera visibility buffer). No module of this engine bakes such data;
// tests install a stand-in. Main thread.
#pragma once

#include <cstdint>

class OcclusionData; // opaque: the module's own record
struct LightCullingBlockData;

class ICullingModule
{
public:
    virtual ~ICullingModule() = default;

    /// The occlusion data the loaded scenes share; null when none of them has baked data.
    virtual const OcclusionData* GetOcclusionData() = 0;
    /// Renderers the data bakes; static renderer i keeps handle i in the renderer scene.
    virtual int GetStaticRendererCount(const OcclusionData& data) = 0;
    /// Size of the renderer-id table: one slot per occlusion object.
    virtual int GetRendererTableSize(const OcclusionData& data) = 0;
    /// The table slot of static renderer i (outside the table: the renderer has no id).
    virtual int GetStaticRendererSlot(const OcclusionData& data, int staticIndex) = 0;
    /// Fills `ids` (tableSize entries, 0 = none): the static renderer ids of every loaded scene
    /// whose occlusion data this is, each copied from that scene's offset in the data.
    virtual void FillRendererTable(const OcclusionData& data, int32_t* ids, int tableSize) = 0;
    /// The visibility buffer culling writes for this data, and its release.
    virtual void* CreateVisibilityBuffer(const OcclusionData& data) = 0;
    virtual void DestroyVisibilityBuffer(void* buffer) = 0;
    /// Sets the occlusion index of every object in the module's object list to -1.
    virtual void ResetOcclusionObjectIndices() = 0;
    /// Called after light culling has sorted the lights [begin, end) of a block into visible,
    /// off-screen and dropped; a module may refine the block's results. By default it does nothing.
    virtual void OnLightCullingBlock(LightCullingBlockData& data, int begin, int end)
    {
        (void)data;
        (void)begin;
        (void)end;
    }
};
