// ObjectUtil: the game's static helpers on scene objects (ObjectUtilObjects.cpp): log lines that
// name an object and its place in the scene, lazy walks over a transform's children and
// ancestors, component and object creation, transform copies, collider, bounds and camera
// geometry, small vector, number and colour helpers; and its user-interface and text half
// (ObjectUtilText.cpp): canvas groups and settings, fitting a text's font to its rectangle, toggle
// binding, numbered placeholders and rich-text markup. Its only state is two cached position
// readers. Arguments other than those a member says it checks are the caller's to supply. Main
// thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/AnimationModule/Animator.h"
#include "Managed/OndrelEngine/AudioModule/AudioSource.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/Math/Bounds.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/Renderer.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Managed/OndrelEngine/ParticleSystemModule/ParticleSystem.h"
#include "Managed/OndrelEngine/PhysicsModule/Collider.h"
#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"
#include "Managed/OndrelEngine/UI/Layout/CanvasScaleController.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Decimal.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Corlib/Enumerables.h"
#include "Platform/ManagedRuntime/Corlib/Text/StringBuilder.h"

namespace Brelloq
{
class ObjectUtil : public mr::Object
{
    MR_CLASS(ObjectUtil, mr::Object)
public:
    using TransformRef = mr::Ref<OndrelEngine::Transform>;
    using TransformSequence = System::Collections::Generic::IEnumerable<TransformRef>;
    using RoutineSequence = System::Collections::Generic::IEnumerable<mr::Ref<mr::Object>>;
    using TransformPredicate = System::Func<TransformRef, bool>;
    using PositionReader = System::Func<TransformRef, OndrelEngine::Vector3>;
    using VectorReader = System::Func<OndrelEngine::Vector3>;
    using VectorWriter = System::Action<OndrelEngine::Vector3>;

    struct Statics
    {
        mr::Ref<PositionReader> worldPositionReader;
        mr::Ref<PositionReader> localPositionReader;
    };
    MR_STATICS(Statics)
public:
    // The fixed texts of the placeholders and the colour markup. Brackets are one unit each.
    static constexpr char16_t kOpenBracket = u'[';
    static constexpr char16_t kCloseBracket = u']';

    // ---- naming objects in log lines -------------------------------------------------------------

    // An information line "<label>: <type> <name>" (or "<label>: (missing)") with the object as
    // its context.
    static void DescribeObject(mr::Ref<OndrelEngine::Object> target, mr::String label);
    // The active scene's name, "/" and the hierarchy path: what log lines name an object by.
    static mr::String GetObjectPath(TransformRef transform);
    // One "<sibling index>:<name>/" entry per object from the outermost ancestor down to the
    // transform; empty for a missing transform.
    static mr::String GetHierarchyPath(TransformRef transform);

    // ---- hierarchy walks (lazy; the first GetEnumerator gives the sequence itself, later ones a
    // fresh run with the same arguments; Reset is not supported) -----------------------------------

    // The parent, the grandparent, ... up to the root; empty for a root.
    static mr::Ref<TransformSequence> GetAncestors(TransformRef transform);
    // The root's children depth-first in pre-order: each direct child in sibling order and, when
    // recursive, its own children right after it. A child whose own active flag is off is skipped
    // with everything below it, unless includeInactive is set.
    static mr::Ref<TransformSequence> GetChildren(TransformRef root, bool recursive, bool includeInactive);
    // The nearest proper ancestor the predicate accepts; null when the walk reaches the root.
    static TransformRef FindAncestor(TransformRef transform, mr::Ref<TransformPredicate> predicate);
    // The first active child (GetChildren without inactive ones) of that name (ordinal), or null;
    // a missing root logs an error.
    static TransformRef FindChildByName(TransformRef root, mr::String name, bool recursive);

    // ---- components and objects ------------------------------------------------------------------

    // The object's component of the type, or a newly added one when it has none.
    static mr::Ref<OndrelEngine::Component> GetOrAddComponent(mr::Ref<OndrelEngine::GameObject> gameObject, mr::Ref<System::Type> type);
    // A new parent for the transform under its former parent, at its world position and rotation
    // with scale 1 (a rect transform when the transform is one); the transform keeps its world
    // pose. Returns the wrapper's transform.
    static TransformRef WrapInNewParent(TransformRef transform);
    // A clone of the model under parent (or, without one, under the model's parent) with the
    // keep-world flag, then given the model's world position, world rotation and local scale.
    static mr::Ref<OndrelEngine::GameObject> InstantiateLike(mr::Ref<OndrelEngine::GameObject> model, bool keepWorld, TransformRef parent);
    // The target's world position, world rotation and local scale become the source's, in this order.
    static void CopyTransform(TransformRef target, TransformRef source);
    static void ResetLocalTransform(TransformRef transform);
    // Sends the refresh message to the component's scripts (no receiver required) while its object
    // is active in the hierarchy; otherwise an error naming the object.
    static void SendMessageIfActive(mr::Ref<OndrelEngine::Component> component);
    // Refreshes the object's fitted label, or else its UI event relay (the refresh hook of the
    // world-interaction code); nothing without either.
    static void RefreshTextComponent(mr::Ref<OndrelEngine::GameObject> gameObject);
    static void ToggleActive(mr::Ref<OndrelEngine::GameObject> gameObject);
    // Plays the source when it is not playing, stops it when it is.
    static void ToggleAudio(mr::Ref<OndrelEngine::AudioSource> source);
    // Simulates the system (children included, from the start, in fixed steps) for seconds, then
    // plays it with its children.
    static void PrewarmParticles(mr::Ref<OndrelEngine::ParticleSystem> system, float seconds);
    // A coroutine's wait: one frame, then a frame at a time until the layer is not in a transition
    // and its current state has played through once (normalised time at least 1).
    static mr::Ref<RoutineSequence> WaitForAnimatorState(mr::Ref<OndrelEngine::Animator> animator, int32_t layer);

    // ---- geometry ------------------------------------------------------------------------------

    // True when a ray from the point toward the centre of the collider's bounds, as long as the
    // distance between them, does not strike the collider (a point inside a closed collider sees
    // no surface). A point at the centre is inside without a cast.
    static bool IsPointInsideCollider(mr::Ref<OndrelEngine::Collider> collider, OndrelEngine::Vector3 point);
    // The collider's object moves to the bounds' centre (world, or local for the Local form); the
    // collider's centre becomes zero and its size the bounds' size.
    static void FitBoxColliderToBounds(mr::Ref<OndrelEngine::BoxCollider> collider, OndrelEngine::Bounds bounds);
    static void FitBoxColliderToBoundsLocal(mr::Ref<OndrelEngine::BoxCollider> collider, OndrelEngine::Bounds bounds);
    // The bounds' projection on the x-y plane, and back (depth 0).
    static OndrelEngine::Rect BoundsToRect(OndrelEngine::Bounds bounds);
    static OndrelEngine::Bounds RectToBounds(OndrelEngine::Rect rect);
    // What an orthographic camera sees: centred on reader(camera transform), 2 × size × aspect wide
    // and 2 × size high, depth 0.
    static OndrelEngine::Bounds GetCameraViewBoundsAround(mr::Ref<OndrelEngine::Camera> camera, mr::Ref<PositionReader> reader);
    static OndrelEngine::Bounds GetCameraViewBounds(mr::Ref<OndrelEngine::Camera> camera);
    static OndrelEngine::Bounds GetCameraViewBoundsLocal(mr::Ref<OndrelEngine::Camera> camera);
    static OndrelEngine::Vector3 GetPosition(TransformRef transform) { return transform->get_position(); }
    static OndrelEngine::Vector3 GetLocalPosition(TransformRef transform) { return transform->get_localPosition(); }
    // The camera's ray through the screen point of a world point.
    static OndrelEngine::Ray RayThroughWorldPoint(mr::Ref<OndrelEngine::Camera> camera, OndrelEngine::Vector3 worldPoint);

    // ---- vectors, numbers and colours -------------------------------------------------------------

    // Nearest integer; an exact half goes to the even neighbour.
    static int32_t RoundToInt(float value);
    static OndrelEngine::Vector3 RoundVector(OndrelEngine::Vector3 value);
    // Components below 0.01 in magnitude become 0.
    static OndrelEngine::Vector3 ZeroSmallComponents(OndrelEngine::Vector3 value);
    static OndrelEngine::Vector3 UniformScale(float s) { return OndrelEngine::Vector3(s, s, s); }
    static float Abs(float value) { return std::fabs(value); }
    static float Sqrt(float value) { return std::sqrt(value); }
    static bool IsNaN(float value) { return std::isnan(value); }
    // true 1, false 0; only 1 reads as true.
    static int32_t BoolToInt(bool value) { return value ? 1 : 0; }
    static bool IntToBool(int32_t value) { return value == 1; }
    static OndrelEngine::Color WithAlpha(OndrelEngine::Color color, float alpha);
    static void SetMaterialAlpha(mr::Ref<OndrelEngine::Material> material, float alpha);
    static void SetSpriteAlpha(mr::Ref<OndrelEngine::SpriteRenderer> renderer, float alpha);
    // Any UI graphic (text, image, ...) through its colour property.
    static void SetGraphicAlpha(mr::Ref<OndrelEngine::UI::UiGraphic> graphic, float alpha);
    // Replaces component axis (0 x, 1 y, 2 z) of the vector read; another axis logs and writes
    // nothing.
    static void SetVectorAxis(mr::Ref<VectorReader> reader, mr::Ref<VectorWriter> writer, int32_t axis, float value);
    static void SetLocalPositionAxis(TransformRef transform, int32_t axis, float value);
    static void SetPositionAxis(TransformRef transform, int32_t axis, float value);
    static void SetLocalEulerAxis(TransformRef transform, int32_t axis, float value);
    static void SetLocalScaleAxis(TransformRef transform, int32_t axis, float value);

    // ---- canvases and controls (ObjectUtilText.cpp) -------------------------------------------

    // Interactable, raycast-blocking and opaque when on; inert, transparent and click-through off.
    static void SetCanvasGroupState(mr::Ref<OndrelEngine::CanvasGroup> group, bool on);
    static void ToggleCanvasGroup(mr::Ref<OndrelEngine::CanvasGroup> group);
    // The source's render mode, pixel-perfect flag, world camera, plane distance, sorting layer
    // and order, then (when both carry a scale controller) its scale mode, reference resolution,
    // match mode, width-height blend and reference pixels per unit; a missing controller logs.
    static void CopyCanvasSettings(mr::Ref<OndrelEngine::Canvas> target, mr::Ref<OndrelEngine::Canvas> source);
    // Steps the text's font size one point at a time (at most 150 steps, never below 1 point) to
    // the largest size whose preferred size fits the rectangle, sets RoundToInt(size × scale) and
    // returns it. The start size stays (and is returned) for an inactive object, a Chinese
    // current language, a rectangle 0.01 wide or high or less, and, with log lines, when no size
    // fits or the scale, start size or rectangle is not usable.
    static int32_t FitTextToRect(mr::Ref<OndrelEngine::UI::TextGraphic> text, float scale);
    // callback(current state), then callback on every change; nothing without a callback.
    static void BindToggle(mr::Ref<OndrelEngine::UI::CheckToggle> toggle, mr::Ref<System::Action<bool>> callback);

    // ---- texts (ObjectUtilText.cpp) -------------------------------------------------------------

    // "[n]".
    static mr::String Placeholder(int32_t n);
    static mr::String ReplacePlaceholder(mr::String text, int32_t n, mr::String value);
    static mr::Ref<System::Text::StringBuilder> ReplacePlaceholder(mr::Ref<System::Text::StringBuilder> builder, int32_t n, mr::String value);
    // "<tag>text</tag>", or "<tag=value>text</tag>".
    static mr::String WrapInTag(mr::String text, mr::String tag);
    static mr::String WrapInTag(mr::String text, mr::String tag, mr::String value);
    // Colour innermost (as "#RRGGBBAA"), then bold, then italic outermost.
    static mr::String Decorate(mr::String text, bool bold, bool italic);
    static mr::String Decorate(mr::String text, OndrelEngine::Color color, bool bold, bool italic);
    static mr::String ColorToHex(OndrelEngine::Color color) { return OndrelEngine::ColorUtility::ToHtmlStringRGBA(color); }
    // The position of the n-th (1-based) occurrence of the delimiter, or -1 when there are fewer
    // (also for n below 1 and an empty delimiter).
    static int32_t IndexOfNth(mr::String text, mr::String delimiter, int32_t n);
    // Every copy of the n-th bracketed segment replaced by its inner text in the colour.
    static mr::String ColorBracketed(mr::String text, int32_t n, OndrelEngine::Color color);
    static mr::String FormatPair(float a, float b);
    static mr::String FormatVector3(float x, float y, float z);
    // Rounded to even; OverflowException outside the 32-bit range.
    static int32_t DecimalToInt(System::Decimal value);
};
} // namespace Brelloq
