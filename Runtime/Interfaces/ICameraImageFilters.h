// The image filters of cameras, as script components see them: a component with OnRenderImage
// adds its filter record to the camera on its game object when it becomes enabled and removes it
// when disabled; the camera calls each record's callback while rendering its image effects.
// Published through SetICameraImageFilters by the camera code; main thread.
#pragma once

#include <cstdint>

class GameObject;
class Object;
class Texture;

// Called by the camera with its source and destination textures (either may be null).
typedef void (*RenderImageFilterFunc)(Object* behaviour, Texture* source, Texture* destination);

struct ImageFilter
{
    // Where in the camera's effect chain the filter runs.
    enum Kind : int32_t
    {
        kOpaque = 0,
        kDefault = 1,
        kAfterScale = 2,
    };

    Object* behaviour = nullptr;
    RenderImageFilterFunc renderFunc = nullptr;
    bool transformsToLDR = false;
    int32_t kind = kDefault;
};

class ICameraImageFilters
{
public:
    virtual ~ICameraImageFilters() {}
    // Adds the record to the image filters of the camera on the game object; false when the game
    // object has no camera.
    virtual bool AddImageFilter(GameObject& gameObject, const ImageFilter& filter) { return false; }
    // Removes the record (matched by behaviour and callback) from the camera on the game object,
    // if it has one.
    virtual void RemoveImageFilter(GameObject& gameObject, const ImageFilter& filter) {}
};
