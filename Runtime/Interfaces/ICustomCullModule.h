// The custom-cull module's interface: a module that culls renderers of its own with the camera.
// Culling asks it for a fifth renderer list, which is culled with the scene's lists, and hands it
// the camera's culling parameters and the scene-culling block, from which it may fill two extra
// renderer lists of the results. No module of this engine registers one; with none registered its
// steps are skipped. Main thread.
#pragma once

class Camera;
struct CameraCullingParameters;
struct CullResults;
struct RendererCullData;

class ICustomCullModule
{
public:
    virtual ~ICustomCullModule() = default;

    /// The module's renderers for this camera's cull (entries and world bounds it keeps alive
    /// until the results are destroyed); an empty list when it has none.
    virtual RendererCullData GetRendererList(Camera& camera) = 0;
    /// Called once per cull whose culling mask is not 0, before culling groups and the scene's
    /// lists are culled: the parameters, the results' scene-culling block and the two extra lists
    /// the module may fill (each starts empty).
    virtual void Cull(const CameraCullingParameters& parameters, CullResults& results, RendererCullData* extraLists) = 0;
};
