// The renderer-update table: per renderer type, the transform-change system that reports moved
// renderers and the callbacks that bring their transform information and scene bounds up to date
// each frame (in jobs) or for one renderer at once. Registration and updates on the main thread;
// transform handlers run on job workers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

class Component;
class Renderer;
class RendererScene;
struct TypeRecord;

// Every job data a type creates starts with this header: the table writes `frame` after the
// create callback returned.
struct RendererTransformJobData
{
    AABB* sceneBounds; // the renderer scene's bounds array, indexed by scene handle
    int32_t frame;     // the table's transform frame counter; -1 until set
};

// The dispatch's batch callback, with the job data as its user data.
using RendererTransformHandler = TransformChangeDispatch::BatchCallback;
using RendererFrameUpdateCallback = void (*)(RendererScene& scene, int32_t transformFrame);
using RendererCreateJobDataCallback = void* (*)(RendererScene& scene, MemLabelId label);
using RendererCreateSingleJobDataCallback = void* (*)(RendererScene& scene, Renderer& renderer, MemLabelId label);
using RendererFreeJobDataCallback = void (*)(void* jobData, MemLabelId label);

// Defaults: {the scene's bounds array, -1} under `label`, and its free.
void* DefaultCreateRendererJobData(RendererScene& scene, MemLabelId label);
void* DefaultCreateSingleRendererJobData(RendererScene& scene, Renderer& renderer, MemLabelId label);
void DefaultFreeRendererJobData(void* jobData, MemLabelId label);
// A job data of `size` bytes that starts with the header: {the scene's bounds array, -1}, the rest
// zeroed, under `label` (the default free releases it).
void* CreateRendererJobDataOfSize(RendererScene& scene, MemLabelId label, size_t size);

// A transform handler's batch walk: for each changed transform whose game object has a component
// of `type`, `visit` with that component and the job data (any thread, as the handler).
void ForEachChangedRendererComponent(const TransformAccess* transforms, uint32_t count, const TypeRecord& type,
    void (*visit)(Component& renderer, const void* jobData), const void* jobData);

// The job data of a type whose handler also brings one renderer up to date on its own: the header,
// then the renderer of a single update (null in a batch). `Create` and `CreateSingle` are the
// type's two create callbacks.
template <class TRenderer>
struct SingleRendererTransformJobData
{
    RendererTransformJobData header;
    TRenderer* single;

    static void* Create(RendererScene& scene, MemLabelId label)
    {
        return CreateRendererJobDataOfSize(scene, label, sizeof(SingleRendererTransformJobData));
    }
    static void* CreateSingle(RendererScene& scene, Renderer& renderer, MemLabelId label)
    {
        SingleRendererTransformJobData* data = static_cast<SingleRendererTransformJobData*>(Create(scene, label));
        data->single = static_cast<TRenderer*>(&renderer);
        return data;
    }
};

class RendererTransformHandlers
{
public:
    struct Entry
    {
        RendererFrameUpdateCallback frameUpdate = nullptr;
        int32_t transformSystem = -1;
        RendererCreateJobDataCallback createBatch = nullptr;
        RendererCreateSingleJobDataCallback createSingle = nullptr;
        RendererFreeJobDataCallback freeJobData = nullptr;
        RendererTransformHandler handler = nullptr;
        bool ownsSystem = false;
    };

    RendererTransformHandlers();
    // Unregisters every transform system an entry owns.
    ~RendererTransformHandlers();
    RendererTransformHandlers(const RendererTransformHandlers&) = delete;
    RendererTransformHandlers& operator=(const RendererTransformHandlers&) = delete;

    // Registers a transform system named after the type (translation, rotation, scale and
    // renderer changes), unless another type registered the same handler, batch and free
    // callbacks: then that system is shared. False for a bad type or a full dispatch.
    bool RegisterRendererTransformHandler(int rendererType, RendererTransformHandler handler,
        RendererCreateJobDataCallback createBatch, RendererCreateSingleJobDataCallback createSingle,
        RendererFreeJobDataCallback freeJobData);
    void UnregisterRendererTransformHandler(int rendererType);
    void RegisterRendererFrameUpdate(int rendererType, RendererFrameUpdateCallback callback);

    // Calls every frame-update callback in type order with the scene and the frame counter.
    void CallRendererFrameUpdates(RendererScene& scene);
    // For each type with a handler: create its job data, stamp the frame, run the handler over
    // the transforms changed for its system (up to 16 jobs), then free the data.
    void UpdateRendererTransforms(RendererScene& scene);
    // Brings one renderer up to date at once: nothing when its transform is interested in its
    // type's system and has no pending change for it.
    void UpdateSingleRenderer(RendererScene& scene, Renderer& renderer);

    const Entry& GetEntry(int rendererType) const { return m_Entries[rendererType]; }
    int GetTransformSystem(int rendererType) const;
    TransformChangeDispatch* GetDispatch() const { return m_Dispatch; }
    // Every renderer transform system (all are interested in renderer changes).
    uint64_t GetSystemsMask() const { return m_SystemsMask; }
    int32_t GetTransformFrame() const { return m_TransformFrame; }
    // Once per frame when a camera needs motion vectors.
    void AdvanceTransformFrame() { ++m_TransformFrame; }

private:
    void RecomputeSystemsMask();

    Entry m_Entries[kRendererTypeCount];
    // The dispatch the systems were registered with (the process-wide one at first registration).
    TransformChangeDispatch* m_Dispatch = nullptr;
    uint64_t m_SystemsMask = 0;
    int32_t m_LastProcessedFrame = 0;
    int32_t m_TransformFrame = 0;
};

// The process-wide table (made by the Renderer class initialisation); tests may install their own.
RendererTransformHandlers* GetRendererTransformHandlers();
RendererTransformHandlers* SetRendererTransformHandlers(RendererTransformHandlers* table);

// Shorthands on the process-wide table; false / nothing without one.
bool RegisterRendererTransformHandler(int rendererType, RendererTransformHandler handler,
    RendererCreateJobDataCallback createBatch, RendererCreateSingleJobDataCallback createSingle,
    RendererFreeJobDataCallback freeJobData);
void RegisterRendererFrameUpdate(int rendererType, RendererFrameUpdateCallback callback);
