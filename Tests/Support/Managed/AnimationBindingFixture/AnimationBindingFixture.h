// Script classes of the test assembly "AnimationBindingFixture.dll" for the animation binding
// cache: one script with a field of each bindable and unbindable shape (a float, nested structs,
// a bool, a byte, an int, an enum, references typed as the base object and as a texture, and two
// floats whose names share one CRC-32), and a second script class that binds nothing.
#pragma once

#include <cstdint>

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace AnimationBindingFixture
{
inline constexpr const char* kAssembly = "AnimationBindingFixture.dll";

// An engine-object class whose name is the engine's texture class.
class Texture : public OndrelEngine::Object
{
    MR_CLASS(Texture, OndrelEngine::Object)
};

enum class Mode : int32_t
{
    Idle = 0,
    Run = 1,
    Jump = 2,
};

struct Leaf
{
    float c;
};
struct Middle
{
    float inner;
    Leaf b;
};

class Bound : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Bound, OndrelEngine::MonoBehaviour)
public:
    float speed;
    Middle a;
    bool flag;
    uint8_t raw;
    int32_t count;
    Mode mode;
    mr::Ref<OndrelEngine::Object> anything;
    mr::Ref<Texture> texture;
    // "fcozy" and "fkxaaed" have the same CRC-32 (0x4641f9e4).
    float fcozy;
    float fkxaaed;
    void ctor() { Base::ctor(); }
};

class Other : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Other, OndrelEngine::MonoBehaviour)
public:
    float speed;
    void ctor() { Base::ctor(); }
};
} // namespace AnimationBindingFixture
