// ObjectUtil's scene-object half: naming, walks, components and objects, geometry, vectors and
// colours, and the class description.
#include <cmath>
#include <string>

#include "Game/UI/FittedLabel.h"
#include "Game/View/UiEventRelay.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
using OndrelEngine::Transform;
using OndrelEngine::Vector3;
using TransformRef = ObjectUtil::TransformRef;

// The message SendMessageIfActive sends.
constexpr std::u16string_view kRefreshMessage = u"OnRefreshRequested";

// The length goes along with the pointer, so the view needs no terminating zero.
mr::String FromView(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

// Pre-order over the root's subtree with the path from the root held in two managed arrays (the
// transforms and, for each, the index of its next child), so that each element costs one step of
// one iterator however deep it lies.
mr::Generator<TransformRef> WalkChildren(TransformRef root, bool recursive, bool includeInactive)
{
    // Entries 0 to depth - 1 hold the path being walked. The root takes slot 0 and is not yielded
    // itself. Both arrays keep equal lengths, so one capacity check serves them both.
    mr::Array<TransformRef> parents = mr::Array<TransformRef>::New(8);
    mr::Array<int32_t> nextIndices = mr::Array<int32_t>::New(8);
    parents[0] = root;
    nextIndices[0] = 0;
    int32_t depth = 1;
    while (depth > 0)
    {
        const int32_t top = depth - 1;
        TransformRef parent = parents[top];
        const int32_t index = nextIndices[top];
        // The child count is read again on each pass, so a consumer that adds, removes or reorders
        // children between steps changes what the walk meets. Removing the child just yielded, for
        // example, moves its next sibling into an index already passed.
        if (index >= parent->get_childCount())
        {
            // The finished transform is dropped so that the array does not keep a reference to it.
            parents[top] = nullptr;
            --depth;
            continue;
        }
        // The index moves on before the child is looked at, so that skipping an inactive child, or
        // coming back from a child's subtree, goes on with the next sibling instead of the same
        // one.
        nextIndices[top] = index + 1;
        TransformRef child = parent->GetChild(index);
        // This is the child's own flag and not its state in the hierarchy, so the active children
        // of an inactive root are still yielded.
        if (!includeInactive && !child->get_gameObject()->get_activeSelf())
            continue; // with everything below it
        // The child is handed out before it is pushed, which gives the pre-order: a root with A
        // (holding A1) and B yields A, A1, B. Without recursion nothing is pushed, depth stays 1
        // and the result is A, B.
        co_yield child;
        if (recursive)
        {
            // Eight slots hold the root and seven levels below it. Pushing a child of the eighth
            // level finds depth equal to 8 and doubles both arrays to 16.
            if (depth == parents.get_Length())
            {
                mr::Array<TransformRef> deeperParents = mr::Array<TransformRef>::New(depth * 2);
                mr::Array<int32_t> deeperIndices = mr::Array<int32_t>::New(depth * 2);
                for (int32_t i = 0; i < depth; ++i)
                {
                    deeperParents[i] = parents[i];
                    deeperIndices[i] = nextIndices[i];
                }
                parents = deeperParents;
                nextIndices = deeperIndices;
            }
            parents[depth] = child;
            nextIndices[depth] = 0;
            ++depth;
        }
    }
}

// Yields the nearest parent first and ends after the topmost one; the starting transform is left
// out. The next parent is read only when the consumer asks for it, so reparenting in between
// changes the rest of the climb.
mr::Generator<TransformRef> WalkAncestors(TransformRef transform)
{
    for (TransformRef at = transform->get_parent(); at; at = at->get_parent())
        co_yield at;
}

mr::Generator<mr::Ref<mr::Object>> AnimatorStateWait(mr::Ref<OndrelEngine::Animator> animator, int32_t layer)
{
    // One step passes before the first test, so that a state change requested just before the wait
    // has a chance to show up and the old state's time is not taken for the new one's.
    co_yield nullptr;
    for (;;)
    {
        // A normalized time of 1 is one full pass through the state, and a looping state keeps
        // counting beyond it, so 1.4 ends the wait too. During a transition the current state is
        // still the one being left, so its time does not count.
        if (!animator->IsInTransition(layer) && animator->GetCurrentAnimatorStateInfo(layer).get_normalizedTime() >= 1.0f)
            co_return;
        co_yield nullptr;
    }
}

// Writes one path entry: the second child of its parent, if called Panel, becomes 1:Panel/. The
// sibling index keeps siblings of the same name apart.
void AppendEntry(mr::Ref<System::Text::StringBuilder> builder, TransformRef transform)
{
    builder->Append(transform->GetSiblingIndex());
    builder->Append(u':');
    builder->Append(transform->get_name());
    builder->Append(u'/');
}

// The vector comes in by value, so the caller's own copy stays as it was. The axis must be 0, 1 or
// 2; SetVectorAxis checks that before it calls here.
Vector3 WithAxis(Vector3 value, int32_t axis, float component)
{
    value.set_Item(axis, component);
    return value;
}
} // namespace

void ObjectUtil::DescribeObject(mr::Ref<OndrelEngine::Object> target, mr::String label)
{
    // The engine's conversion to bool is false for a destroyed object as well as for a null
    // reference, so the type and name are read only from a live one. The label Door on a collider
    // of an object named Gate logs as Door: BoxCollider Gate.
    mr::String text = OndrelEngine::Object::op_Implicit(target)
                          ? mr::String::Concat(label, u": "_ms, target->GetType()->get_Name(), mr::String::Concat(u" "_ms, target->get_name()))
                          : mr::String::Concat(label, u": (missing)"_ms);
    OndrelEngine::Debug::Log(text, target);
}

// The scene named is the active one; the transform is not asked for its own. A result looks like
// Main/0:Canvas/2:Panel/, and a missing transform leaves just the scene name and a slash.
mr::String ObjectUtil::GetObjectPath(TransformRef transform)
{
    return mr::String::Concat(OndrelEngine::Application::GetActiveSceneName(), u"/"_ms, GetHierarchyPath(transform));
}

// GetAncestors starts at the nearest parent while a path starts at the top, so the ancestors are
// collected first and then written from last to first. The transform's own entry comes at the end,
// and the path always closes with a slash unless it is empty.
mr::String ObjectUtil::GetHierarchyPath(TransformRef transform)
{
    if (!OndrelEngine::Object::op_Implicit(transform))
        return mr::String::Empty();
    mr::Ref<System::Collections::Generic::List<TransformRef>> ancestors = mr::New<System::Collections::Generic::List<TransformRef>>();
    for (TransformRef at : mr::Foreach(GetAncestors(transform)))
        ancestors->Add(at);
    mr::Ref<System::Text::StringBuilder> builder = mr::New<System::Text::StringBuilder>();
    for (int32_t i = ancestors->get_Count() - 1; i >= 0; --i)
        AppendEntry(builder, ancestors->get_Item(i));
    AppendEntry(builder, transform);
    return builder->ToString();
}

mr::Ref<ObjectUtil::TransformSequence> ObjectUtil::GetAncestors(TransformRef transform)
{
    return mr::MakeSequence<&WalkAncestors>(transform);
}

// With includeInactive false, an inactive child hides its whole subtree, including descendants
// whose own flag is on. The root is not part of the sequence.
mr::Ref<ObjectUtil::TransformSequence> ObjectUtil::GetChildren(TransformRef root, bool recursive, bool includeInactive)
{
    return mr::MakeSequence<&WalkChildren>(root, recursive, includeInactive);
}

// Climbs as WalkAncestors does, so the predicate is never asked about the starting transform. The
// nearest match wins, and null means that no ancestor matched.
TransformRef ObjectUtil::FindAncestor(TransformRef transform, mr::Ref<TransformPredicate> predicate)
{
    for (TransformRef at = transform->get_parent(); at; at = at->get_parent())
    {
        if (predicate->Invoke(at))
            return at;
    }
    return nullptr;
}

// Returns the first match in the walk's pre-order, so a deep match under an early sibling wins
// over a direct child that comes later. Inactive children and everything below them are passed
// over.
TransformRef ObjectUtil::FindChildByName(TransformRef root, mr::String name, bool recursive)
{
    if (!OndrelEngine::Object::op_Implicit(root))
    {
        // The name may be null here, so the message puts a fixed word in its place.
        OndrelEngine::Debug::LogError(mr::String::Concat(u"There is no root to look for the child "_ms, name ? name : u"(none)"_ms, u" under"_ms));
        return nullptr;
    }
    for (TransformRef child : mr::Foreach(GetChildren(root, recursive, false)))
    {
        if (mr::String::Equals(child->get_name(), name))
            return child;
    }
    return nullptr;
}

// A component that is already there is returned as it is, so repeated calls with the same type do
// not pile up copies.
mr::Ref<OndrelEngine::Component> ObjectUtil::GetOrAddComponent(mr::Ref<OndrelEngine::GameObject> gameObject, mr::Ref<System::Type> type)
{
    mr::Ref<OndrelEngine::Component> found = gameObject->GetComponent(type);
    return found ? found : gameObject->AddComponent(type);
}

// Puts a new object between the transform and its parent. The wrapper takes over the position and
// rotation, and the transform keeps its place in the world.
TransformRef ObjectUtil::WrapInNewParent(TransformRef transform)
{
    mr::Ref<OndrelEngine::GameObject> wrapper = mr::New<OndrelEngine::GameObject>(mr::String::Concat(transform->get_name(), u" (wrapper)"_ms));
    // An interface element is laid out against its parent's rectangle, so its wrapper needs a rect
    // transform too. This has to happen before the wrapper's transform is fetched.
    if (mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(transform)))
        wrapper->AddComponent(mr::TypeOf<OndrelEngine::RectTransform>());
    // Adding a rect transform replaced the wrapper's transform.
    TransformRef wrapperTransform = wrapper->get_transform();
    // The parent comes first: the world position and rotation set next are then converted into the
    // new parent's space, whereas a later SetParent without keeping the world placement would
    // shift them.
    wrapperTransform->SetParent(transform->get_parent(), false);
    wrapperTransform->set_position(transform->get_position());
    wrapperTransform->set_rotation(transform->get_rotation());
    // A local scale of one lets the parent's scale pass through, so the wrapper adds none of its
    // own.
    wrapperTransform->set_localScale(Vector3::get_one());
    // The world placement is kept this time. As the wrapper already stands at the transform's
    // position and rotation, the transform's local position comes out at about zero.
    transform->SetParent(wrapperTransform, true);
    return wrapperTransform;
}

// Without a parent argument the clone becomes a sibling of the model.
mr::Ref<OndrelEngine::GameObject> ObjectUtil::InstantiateLike(mr::Ref<OndrelEngine::GameObject> model, bool keepWorld, TransformRef parent)
{
    mr::Ref<OndrelEngine::GameObject> clone = OndrelEngine::Object::Instantiate(model);
    TransformRef modelTransform = model->get_transform();
    clone->get_transform()->SetParent(parent ? parent : modelTransform->get_parent(), keepWorld);
    // This must follow the reparenting, which could otherwise move the clone again. It overwrites
    // position, rotation and local scale, so the clone ends at the model's place whichever way
    // keepWorld was set.
    CopyTransform(clone->get_transform(), modelTransform);
    return clone;
}

// Position and rotation are copied in world space but the scale is local. Under parents of
// different scale the two objects therefore differ in size: a local scale of 1 looks twice as
// large under a parent scaled by 2.
void ObjectUtil::CopyTransform(TransformRef target, TransformRef source)
{
    target->set_position(source->get_position());
    target->set_rotation(source->get_rotation());
    target->set_localScale(source->get_localScale());
}

// Brings the transform onto its parent's origin, unturned and unscaled. For a transform without a
// parent these are world values.
void ObjectUtil::ResetLocalTransform(TransformRef transform)
{
    transform->set_localPosition(Vector3::get_zero());
    transform->set_localScale(Vector3::get_one());
    transform->set_localRotation(OndrelEngine::Quaternion::get_identity());
}

void ObjectUtil::SendMessageIfActive(mr::Ref<OndrelEngine::Component> component)
{
    // The state in the hierarchy counts here, so an object whose own flag is on is still refused
    // while one of its ancestors is off.
    if (component->get_gameObject()->get_activeInHierarchy())
    {
        // An object on which nothing handles the message is accepted silently.
        component->SendMessage(FromView(kRefreshMessage), nullptr, OndrelEngine::SendMessageOptions::DontRequireReceiver);
        return;
    }
    OndrelEngine::Debug::LogError(mr::String::Concat(u"Cannot message an inactive object: "_ms, GetObjectPath(component->get_transform())));
}

// Refreshes at most one component: the label wins when both are present, and an object with
// neither is left alone without a log entry.
void ObjectUtil::RefreshTextComponent(mr::Ref<OndrelEngine::GameObject> gameObject)
{
    if (mr::Ref<FittedLabel> label = gameObject->GetComponent<FittedLabel>(); OndrelEngine::Object::op_Implicit(label))
        label->Refresh();
    else if (mr::Ref<UiEventRelay> relay = gameObject->GetComponent<UiEventRelay>(); OndrelEngine::Object::op_Implicit(relay))
        relay->Refresh();
}

// Flips the object's own flag. Under an inactive parent the flag changes but the object stays
// hidden until the parent is active.
void ObjectUtil::ToggleActive(mr::Ref<OndrelEngine::GameObject> gameObject)
{
    gameObject->SetActive(!gameObject->get_activeSelf());
}

// Stop gives up the playback position, so the next toggle plays from the beginning.
void ObjectUtil::ToggleAudio(mr::Ref<OndrelEngine::AudioSource> source)
{
    if (source->get_isPlaying())
        source->Stop();
    else
        source->Play();
}

void ObjectUtil::PrewarmParticles(mr::Ref<OndrelEngine::ParticleSystem> system, float seconds)
{
    // The flags include the child systems, restart from zero and use fixed time steps. With 2
    // seconds the effect looks as if it had been started two seconds ago, whatever it was doing
    // before.
    system->Simulate(seconds, true, true, true);
    // Simulate leaves the system paused, so it has to be started again to go on from the simulated
    // moment.
    system->Play(true);
}

mr::Ref<ObjectUtil::RoutineSequence> ObjectUtil::WaitForAnimatorState(mr::Ref<OndrelEngine::Animator> animator, int32_t layer)
{
    return mr::MakeSequence<&AnimatorStateWait>(animator, layer);
}

// Casts from the point towards the centre of the bounds. A ray that starts inside a collider does
// not hit it, so no hit means inside. For a sphere of radius 1 at the origin, (3, 0, 0) hits after
// 2 units and is outside, while (0.5, 0, 0) hits nothing and is inside. The answer relies on the
// centre of the bounds lying within the shape.
bool ObjectUtil::IsPointInsideCollider(mr::Ref<OndrelEngine::Collider> collider, Vector3 point)
{
    const Vector3 centre = collider->get_bounds().get_center();
    // This is also the cast's limit: the ray normalizes its direction, so the length must be
    // passed separately, and the cast ends at the centre.
    const float distance = Vector3::Distance(point, centre);
    // A zero-length ray has no direction to cast along (the query may refuse it): at the centre
    // the point is inside.
    if (!(distance > 0.0f))
        return true;
    OndrelEngine::RaycastHit hit{};
    return !collider->CastRay(OndrelEngine::Ray(point, centre - point), hit, distance);
}

// Moves the object itself and not only its box: with the collider's centre at zero, the box sits
// on the transform. The size is in local units, so it equals the given bounds only for an
// unrotated object with a world scale of one.
void ObjectUtil::FitBoxColliderToBounds(mr::Ref<OndrelEngine::BoxCollider> collider, OndrelEngine::Bounds bounds)
{
    collider->get_transform()->set_position(bounds.get_center());
    collider->set_center(Vector3::get_zero());
    collider->set_size(bounds.get_size());
}

// Works like FitBoxColliderToBounds, but the centre of the bounds is read in the space of the
// object's parent.
void ObjectUtil::FitBoxColliderToBoundsLocal(mr::Ref<OndrelEngine::BoxCollider> collider, OndrelEngine::Bounds bounds)
{
    collider->get_transform()->set_localPosition(bounds.get_center());
    collider->set_center(Vector3::get_zero());
    collider->set_size(bounds.get_size());
}

// A rectangle starts at its minimum corner, so the extents are taken off the centre. Centre (5, 3)
// and size (4, 2) give position (3, 2) with the same size; z is dropped.
OndrelEngine::Rect ObjectUtil::BoundsToRect(OndrelEngine::Bounds bounds)
{
    const Vector3 centre = bounds.get_center();
    const Vector3 extents = bounds.get_extents();
    const Vector3 size = bounds.get_size();
    return OndrelEngine::Rect(centre.x - extents.x, centre.y - extents.y, size.x, size.y);
}

// Gives a flat box at z 0: the rectangle at (3, 2) sized (4, 2) becomes centre (5, 3, 0) and size
// (4, 2, 0). Bounds passed through BoundsToRect and back therefore lose their z and depth.
OndrelEngine::Bounds ObjectUtil::RectToBounds(OndrelEngine::Rect rect)
{
    const OndrelEngine::Vector2 centre = rect.get_center();
    return OndrelEngine::Bounds(Vector3(centre.x, centre.y, 0.0f), Vector3(rect.get_width(), rect.get_height(), 0.0f));
}

OndrelEngine::Bounds ObjectUtil::GetCameraViewBoundsAround(mr::Ref<OndrelEngine::Camera> camera, mr::Ref<PositionReader> reader)
{
    // The orthographic size is half the height of the view. With size 5 on a 1920 by 1080 screen
    // the bounds are about 17.78 wide and 10 high. A perspective camera's view is not described by
    // this value.
    const float size = camera->get_orthographicSize();
    // Both sides are cast first, as an integer division would turn 1920 / 1080 into 1. The aspect
    // is the screen's, so the camera is taken to fill the screen.
    const float aspect = static_cast<float>(OndrelEngine::Screen::get_width()) / static_cast<float>(OndrelEngine::Screen::get_height());
    return OndrelEngine::Bounds(reader->Invoke(camera->get_transform()), Vector3(2.0f * size * aspect, 2.0f * size, 0.0f));
}

// The delegate is built on the first call and kept in the class's statics, so later calls create
// no new one.
OndrelEngine::Bounds ObjectUtil::GetCameraViewBounds(mr::Ref<OndrelEngine::Camera> camera)
{
    Statics& s = S();
    if (!s.worldPositionReader)
        s.worldPositionReader = mr::New<PositionReader>(mr::FromLambda([](TransformRef t) { return GetPosition(t); }));
    return GetCameraViewBoundsAround(camera, s.worldPositionReader);
}

// Only the centre differs from GetCameraViewBounds: it is the camera's position within its parent.
// The size is not converted to the parent's scale.
OndrelEngine::Bounds ObjectUtil::GetCameraViewBoundsLocal(mr::Ref<OndrelEngine::Camera> camera)
{
    Statics& s = S();
    if (!s.localPositionReader)
        s.localPositionReader = mr::New<PositionReader>(mr::FromLambda([](TransformRef t) { return GetLocalPosition(t); }));
    return GetCameraViewBoundsAround(camera, s.localPositionReader);
}

// Projects the point onto the screen and casts back through that spot, so the ray starts from the
// camera's side and not from the point.
OndrelEngine::Ray ObjectUtil::RayThroughWorldPoint(mr::Ref<OndrelEngine::Camera> camera, Vector3 worldPoint)
{
    return camera->ScreenPointToRay(camera->WorldToScreenPoint(worldPoint));
}

int32_t ObjectUtil::RoundToInt(float value)
{
    return OndrelEngine::Mathf::RoundToInt(value);
}

// Each component passes through an integer and so must fit its range. (1.2, -0.7, 3.9) becomes (1,
// -1, 4).
Vector3 ObjectUtil::RoundVector(Vector3 value)
{
    return Vector3(static_cast<float>(RoundToInt(value.x)), static_cast<float>(RoundToInt(value.y)), static_cast<float>(RoundToInt(value.z)));
}

Vector3 ObjectUtil::ZeroSmallComponents(Vector3 value)
{
    // The limit itself is kept: (0.004, -0.5, 0.01) becomes (0, -0.5, 0.01). A NaN fails the
    // comparison and passes through unchanged.
    auto zeroSmall = [](float c) { return std::fabs(c) < 0.01f ? 0.0f : c; };
    return Vector3(zeroSmall(value.x), zeroSmall(value.y), zeroSmall(value.z));
}

// Changes a copy, and the alpha is not clamped here.
OndrelEngine::Color ObjectUtil::WithAlpha(OndrelEngine::Color color, float alpha)
{
    color.a = alpha;
    return color;
}

// The colour is a value, so it is read, changed and written back whole. Everything drawn with this
// same material instance changes along with it.
void ObjectUtil::SetMaterialAlpha(mr::Ref<OndrelEngine::Material> material, float alpha)
{
    material->set_color(WithAlpha(material->get_color(), alpha));
}

// The colour belongs to the renderer, so other sprites that share its material keep theirs.
void ObjectUtil::SetSpriteAlpha(mr::Ref<OndrelEngine::SpriteRenderer> renderer, float alpha)
{
    renderer->set_color(WithAlpha(renderer->get_color(), alpha));
}

void ObjectUtil::SetGraphicAlpha(mr::Ref<OndrelEngine::UI::UiGraphic> graphic, float alpha)
{
    graphic->set_color(WithAlpha(graphic->get_color(), alpha));
}

// The reader and writer stand for one vector property, so the four setters below share a single
// range check and a single edit. With a bad axis neither is invoked and the property stays
// untouched.
void ObjectUtil::SetVectorAxis(mr::Ref<VectorReader> reader, mr::Ref<VectorWriter> writer, int32_t axis, float value)
{
    if (axis < 0 || axis > 2)
    {
        // The vector's indexer would raise out of game code.
        OndrelEngine::Debug::LogError(mr::String::Concat(u"There is no vector axis "_ms, mr::String::FromUtf8(std::to_string(axis).c_str())));
        return;
    }
    // Reading (1, 2, 3) and setting axis 1 to 9 writes (1, 9, 3).
    writer->Invoke(WithAxis(reader->Invoke(), axis, value));
}

// The property returns a copy of the vector, so changing one component needs the whole vector
// written back.
void ObjectUtil::SetLocalPositionAxis(TransformRef transform, int32_t axis, float value)
{
    SetVectorAxis(mr::New<VectorReader>(mr::FromLambda([transform]() { return transform->get_localPosition(); })),
        mr::New<VectorWriter>(mr::FromLambda([transform](Vector3 v) { transform->set_localPosition(v); })), axis, value);
}

// The axis is a world axis: under a rotated parent, one call may change several components of the
// local position.
void ObjectUtil::SetPositionAxis(TransformRef transform, int32_t axis, float value)
{
    SetVectorAxis(mr::New<VectorReader>(mr::FromLambda([transform]() { return transform->get_position(); })),
        mr::New<VectorWriter>(mr::FromLambda([transform](Vector3 v) { transform->set_position(v); })), axis, value);
}

// All three angles are written back as they were read. The engine derives them from the rotation,
// so the other two may come in an equivalent form, such as 270 for -90.
void ObjectUtil::SetLocalEulerAxis(TransformRef transform, int32_t axis, float value)
{
    SetVectorAxis(mr::New<VectorReader>(mr::FromLambda([transform]() { return transform->get_localEulerAngles(); })),
        mr::New<VectorWriter>(mr::FromLambda([transform](Vector3 v) { transform->set_localEulerAngles(v); })), axis, value);
}

void ObjectUtil::SetLocalScaleAxis(TransformRef transform, int32_t axis, float value)
{
    SetVectorAxis(mr::New<VectorReader>(mr::FromLambda([transform]() { return transform->get_localScale(); })),
        mr::New<VectorWriter>(mr::FromLambda([transform](Vector3 v) { transform->set_localScale(v); })), axis, value);
}
} // namespace Brelloq

// Describes the whole class to the managed runtime, including the methods defined in the text
// half, so a method added in either half is listed here.
MR_DESCRIBE(Brelloq::ObjectUtil, c)
{
    using Brelloq::ObjectUtil;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ObjectUtil");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    // Both readers stay null until the matching camera method first runs.
    MR_STATIC_FIELD(c, worldPositionReader, mr::Private);
    MR_STATIC_FIELD(c, localPositionReader, mr::Private);
    MR_STATIC_METHOD(c, DescribeObject, mr::Public);
    MR_STATIC_METHOD(c, GetObjectPath, mr::Public);
    MR_STATIC_METHOD(c, GetHierarchyPath, mr::Public);
    MR_STATIC_METHOD(c, GetAncestors, mr::Public);
    MR_STATIC_METHOD(c, GetChildren, mr::Public);
    MR_STATIC_METHOD(c, FindAncestor, mr::Public);
    MR_STATIC_METHOD(c, FindChildByName, mr::Public);
    MR_STATIC_METHOD(c, GetOrAddComponent, mr::Public);
    MR_STATIC_METHOD(c, WrapInNewParent, mr::Public);
    MR_STATIC_METHOD(c, InstantiateLike, mr::Public);
    MR_STATIC_METHOD(c, CopyTransform, mr::Public);
    MR_STATIC_METHOD(c, ResetLocalTransform, mr::Public);
    MR_STATIC_METHOD(c, SendMessageIfActive, mr::Public);
    MR_STATIC_METHOD(c, RefreshTextComponent, mr::Public);
    MR_STATIC_METHOD(c, ToggleActive, mr::Public);
    MR_STATIC_METHOD(c, ToggleAudio, mr::Public);
    MR_STATIC_METHOD(c, PrewarmParticles, mr::Public);
    MR_STATIC_METHOD(c, WaitForAnimatorState, mr::Public);
    MR_STATIC_METHOD(c, IsPointInsideCollider, mr::Public);
    MR_STATIC_METHOD(c, FitBoxColliderToBounds, mr::Public);
    MR_STATIC_METHOD(c, FitBoxColliderToBoundsLocal, mr::Public);
    MR_STATIC_METHOD(c, BoundsToRect, mr::Public);
    MR_STATIC_METHOD(c, RectToBounds, mr::Public);
    MR_STATIC_METHOD(c, GetCameraViewBoundsAround, mr::Public);
    MR_STATIC_METHOD(c, GetCameraViewBounds, mr::Public);
    MR_STATIC_METHOD(c, GetCameraViewBoundsLocal, mr::Public);
    MR_STATIC_METHOD(c, GetPosition, mr::Public);
    MR_STATIC_METHOD(c, GetLocalPosition, mr::Public);
    MR_STATIC_METHOD(c, RayThroughWorldPoint, mr::Public);
    MR_STATIC_METHOD(c, RoundToInt, mr::Public);
    MR_STATIC_METHOD(c, RoundVector, mr::Public);
    MR_STATIC_METHOD(c, ZeroSmallComponents, mr::Public);
    MR_STATIC_METHOD(c, UniformScale, mr::Public);
    MR_STATIC_METHOD(c, Abs, mr::Public);
    MR_STATIC_METHOD(c, Sqrt, mr::Public);
    MR_STATIC_METHOD(c, IsNaN, mr::Public);
    MR_STATIC_METHOD(c, BoolToInt, mr::Public);
    MR_STATIC_METHOD(c, IntToBool, mr::Public);
    MR_STATIC_METHOD(c, WithAlpha, mr::Public);
    MR_STATIC_METHOD(c, SetMaterialAlpha, mr::Public);
    MR_STATIC_METHOD(c, SetSpriteAlpha, mr::Public);
    MR_STATIC_METHOD(c, SetGraphicAlpha, mr::Public);
    MR_STATIC_METHOD(c, SetVectorAxis, mr::Public);
    MR_STATIC_METHOD(c, SetLocalPositionAxis, mr::Public);
    MR_STATIC_METHOD(c, SetPositionAxis, mr::Public);
    MR_STATIC_METHOD(c, SetLocalEulerAxis, mr::Public);
    MR_STATIC_METHOD(c, SetLocalScaleAxis, mr::Public);
    MR_STATIC_METHOD(c, SetCanvasGroupState, mr::Public);
    MR_STATIC_METHOD(c, ToggleCanvasGroup, mr::Public);
    MR_STATIC_METHOD(c, CopyCanvasSettings, mr::Public);
    MR_STATIC_METHOD(c, FitTextToRect, mr::Public);
    MR_STATIC_METHOD(c, BindToggle, mr::Public);
    MR_STATIC_METHOD(c, Placeholder, mr::Public);
    // An overloaded name does not identify one function by itself, so each overload is registered
    // with its full signature, which has to match the declaration.
    MR_STATIC_METHOD_SIG(c, ReplacePlaceholder, mr::Public, mr::String(mr::String, int32_t, mr::String));
    MR_STATIC_METHOD_SIG(c, ReplacePlaceholder, mr::Public,
        mr::Ref<System::Text::StringBuilder>(mr::Ref<System::Text::StringBuilder>, int32_t, mr::String));
    MR_STATIC_METHOD_SIG(c, WrapInTag, mr::Public, mr::String(mr::String, mr::String));
    MR_STATIC_METHOD_SIG(c, WrapInTag, mr::Public, mr::String(mr::String, mr::String, mr::String));
    MR_STATIC_METHOD_SIG(c, Decorate, mr::Public, mr::String(mr::String, bool, bool));
    MR_STATIC_METHOD_SIG(c, Decorate, mr::Public, mr::String(mr::String, OndrelEngine::Color, bool, bool));
    MR_STATIC_METHOD(c, ColorToHex, mr::Public);
    MR_STATIC_METHOD(c, IndexOfNth, mr::Public);
    MR_STATIC_METHOD(c, ColorBracketed, mr::Public);
    MR_STATIC_METHOD(c, FormatPair, mr::Public);
    MR_STATIC_METHOD(c, FormatVector3, mr::Public);
    MR_STATIC_METHOD(c, DecimalToInt, mr::Public);
}
