/*
 * Turns engine calls on the fixture's scripts into log lines and registers those scripts with the
 * managed runtime. Pointer messages, culling changes and CreatePlayable each end in
 * ScriptFixture::Record, so a test reads what the engine called, and in which order, from that one
 * log. The stream records nothing and works from its own four fields. The describe blocks at the
 * end give each class its assembly, namespace and name, and list the members the runtime is told
 * about.
 */
#include "Tests/Support/Managed/EngineHelpersFixture/EngineHelpersFixture.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace EngineHelpersFixture
{
namespace
{
// Joins message and object name with a colon, for example "OnMouseDown:Crate". The name is read at
// the time of the call, so a renamed object shows its new name.
void RecordMouseMessage(OndrelEngine::Component* self, const char* message)
{
    ScriptFixture::Record((std::string(message) + ":" + self->get_gameObject()->get_name().ToUtf8()).c_str());
}
} // namespace

void MouseReceiver::OnMouseDown()
{
    RecordMouseMessage(this, "OnMouseDown");
}
void MouseReceiver::OnMouseUpAsButton()
{
    RecordMouseMessage(this, "OnMouseUpAsButton");
}
void MouseReceiver::OnMouseUp()
{
    RecordMouseMessage(this, "OnMouseUp");
}
void MouseReceiver::OnMouseDrag()
{
    RecordMouseMessage(this, "OnMouseDrag");
}
void MouseReceiver::OnMouseOver()
{
    RecordMouseMessage(this, "OnMouseOver");
}
void MouseReceiver::OnMouseExit()
{
    RecordMouseMessage(this, "OnMouseExit");
}
void MouseReceiver::OnMouseEnter()
{
    RecordMouseMessage(this, "OnMouseEnter");
}

void CullingGroupWatcher::Start()
{
    using OndrelEngine::BoundingSphere;
    using OndrelEngine::Vector3;
    group = mr::New<OndrelEngine::CullingGroup>();
    group->set_targetCamera(GetComponent<OndrelEngine::Camera>());
    mr::Array<BoundingSphere> spheres = mr::Array<BoundingSphere>::New(3);
    // The spheres sit 10 units from the origin, two on opposite sides along z and one along x.
    // With radius 1 they are far apart, so a view along z from the origin tells the first two
    // apart.
    spheres[0] = BoundingSphere(Vector3(0.0f, 0.0f, 10.0f), 1.0f);
    spheres[1] = BoundingSphere(Vector3(0.0f, 0.0f, -10.0f), 1.0f);
    spheres[2] = BoundingSphere(Vector3(10.0f, 0.0f, 0.0f), 1.0f);
    group->SetBoundingSpheres(spheres);
    // The count is given separately from the array and has to follow it when spheres are added or
    // removed.
    group->SetBoundingSphereCount(3);
    group->set_onStateChanged(mr::New<OndrelEngine::CullingGroup::StateChanged>(mr::Bind<&CullingGroupWatcher::OnStateChanged>(this)));
}

void CullingGroupWatcher::OnDestroy()
{
    // The group is still null when the script is destroyed before its Start has run.
    if (group.ObjectStart() != nullptr)
        group->Dispose();
}

void CullingGroupWatcher::OnStateChanged(OndrelEngine::CullingGroupEvent event)
{
    ScriptFixture::Record(("onStateChanged:" + std::to_string(event.get_index()) + (event.get_isVisible() ? ":visible" : ":hidden")).c_str());
}

// Nothing is created in the graph: the handle is a fixed marker for comparing, not a pointer to
// follow. A null owner is recorded as "null".
OndrelEngine::Playables::Playable TimedAsset::CreatePlayable(OndrelEngine::Playables::PlayableGraph graph,
    mr::Ref<OndrelEngine::GameObject> owner)
{
    const std::string ownerName = owner ? owner->get_name().ToUtf8() : std::string("null");
    ScriptFixture::Record(("CreatePlayable:" + std::to_string(graph.m_Version) + ":" + ownerName).c_str());
    return OndrelEngine::Playables::Playable{{mr::IntPtr{0x1234}, 7}};
}

// The two flags only feed the CanRead and CanSeek properties. Read and Seek do not consult them,
// so it is up to the caller to ask first.
void SwitchableStream::ctor(bool readable, bool seekable, int64_t size)
{
    Base::ctor();
    canRead = readable;
    canSeek = seekable;
    position = 0;
    length = size;
}

int32_t SwitchableStream::Read(mr::Array<uint8_t> buffer, int32_t offset, int32_t count)
{
    // Runs before the buffer or the position is touched, so rejected arguments leave the stream as
    // it was.
    CheckBufferArguments(buffer, offset, count);
    const int64_t left = length - position;
    // Limits the read to what is left, and to 0 when the position is already past the length. With
    // length 10, position 8 and count 5, left is 2, so two bytes are written and the next read
    // returns 0. The narrowing cast cannot lose bits, because it is only taken when left is below
    // the 32-bit count.
    const int32_t n = left < count ? static_cast<int32_t>(left > 0 ? left : 0) : count;
    for (int32_t i = 0; i < n; ++i)
        buffer[offset + i] = 7;
    position += n;
    return n;
}

int64_t SwitchableStream::Seek(int64_t offset, System::IO::SeekOrigin origin)
{
    CheckSeekOrigin(origin);
    // Every origin other than Begin and Current counts from the length, which is why the origin is
    // checked first. With length 10 and position 4, an offset of 2 leads to 2, 6 or 12. The last
    // lies past the end, where Read returns 0.
    const int64_t base = origin == System::IO::SeekOrigin::Begin ? 0 : origin == System::IO::SeekOrigin::Current ? position : length;
    position = base + offset;
    return position;
}
} // namespace EngineHelpersFixture

MR_DESCRIBE(EngineHelpersFixture::CullingGroupWatcher, c)
{
    c.Name(EngineHelpersFixture::kAssembly, "EngineHelpersFixture", "CullingGroupWatcher");
    MR_CTOR(c, ctor);
    MR_FIELD(c, group, mr::Private);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
    MR_METHOD(c, OnStateChanged, mr::Private);
}

MR_DESCRIBE(EngineHelpersFixture::MouseReceiver, c)
{
    c.Name(EngineHelpersFixture::kAssembly, "EngineHelpersFixture", "MouseReceiver");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnMouseDown, mr::Private);
    MR_METHOD(c, OnMouseUpAsButton, mr::Private);
    MR_METHOD(c, OnMouseUp, mr::Private);
    MR_METHOD(c, OnMouseDrag, mr::Private);
    MR_METHOD(c, OnMouseOver, mr::Private);
    MR_METHOD(c, OnMouseExit, mr::Private);
    MR_METHOD(c, OnMouseEnter, mr::Private);
}

MR_DESCRIBE(EngineHelpersFixture::TimedAsset, c)
{
    c.Name(EngineHelpersFixture::kAssembly, "EngineHelpersFixture", "TimedAsset");
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreatePlayable, mr::Public).Virtual();
    MR_PROPERTY_GET(c, duration);
}

// Only the constructor is described, so a lookup of the duration or CreatePlayable has to go on to
// the base class.
MR_DESCRIBE(EngineHelpersFixture::UntimedAsset, c)
{
    c.Name(EngineHelpersFixture::kAssembly, "EngineHelpersFixture", "UntimedAsset");
    MR_CTOR(c, ctor);
}

// The fields cover an integer, a double and an object reference, so a copy is tried on plain
// values and on a reference.
MR_DESCRIBE(EngineHelpersFixture::CountingBehaviour, c)
{
    c.Name(EngineHelpersFixture::kAssembly, "EngineHelpersFixture", "CountingBehaviour");
    MR_FIELD(c, count, mr::Public);
    MR_FIELD(c, weight, mr::Public);
    MR_FIELD(c, payload, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(EngineHelpersFixture::SwitchableStream, c)
{
    c.Name(EngineHelpersFixture::kAssembly, "EngineHelpersFixture", "SwitchableStream");
    MR_FIELD(c, canRead, mr::Public);
    MR_FIELD(c, canSeek, mr::Public);
    MR_FIELD(c, position, mr::Public);
    MR_FIELD(c, length, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(EngineHelpersFixture::DerivedMainThreadContext, c)
{
    c.Name(EngineHelpersFixture::kAssembly, "EngineHelpersFixture", "DerivedMainThreadContext");
}
