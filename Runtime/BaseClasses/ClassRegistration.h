// The engine's class list: one row per registered class (name, namespace, persistent id, base,
// abstract and sealed flags, which class callbacks it has, its attribute), the live TypeRecord of
// every class, and RegisterAllClasses. A class attaches its factory, size and callbacks from its own
// source file with AttachClassImplementation before registration runs (static initialisation or
// start-up, main thread).
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/TypeManager.h"

// Bits that a row combines in its callbacks column and that RegisterAllClasses tests one by one.
// Each value must stay a separate power of two: kClassInitialize | kClassCleanup is 1 | 4 = 5,
// which leaves the bit for kClassPostInitialize (2) clear.
enum ClassCallbackFlags : uint32_t
{
    // Lets the attached initialize callback through to the registration; without this bit it is
    // dropped even if the class supplied one.
    kClassInitialize = 1,
    // Set in three rows: RenderSettings, Renderer and PlayerSettings, in each case together with
    // the other two bits.
    kClassPostInitialize = 2,
    // Independent of kClassInitialize: RuntimeAnimatorController has cleanup alone, while
    // AnimatorController, derived from it, has initialize alone.
    kClassCleanup = 4,
};

// Unlike the callback flags this is a choice of one value, compared with == during registration,
// so two kinds cannot be combined in a row. A new kind needs its own branch in RegisterAllClasses,
// or its rows are registered without an attribute.
enum ClassAttributeKind : uint32_t
{
    // Matches neither branch in RegisterAllClasses, so the attribute members of the registration
    // keep the defaults they were constructed with.
    kAttributeNone = 0,
    kAttributeNoReferenceScan = 1, // marked by the unused-asset pass without scanning for references
    // Used by one row, MonoBehaviour.
    kAttributeScriptHost = 2,
};

// X(class, namespace, persistent id, base, abstract, sealed, callbacks, attribute), in registration order.
#define ONDREL_REGISTERED_CLASSES(X) \
    X(Behaviour, "", 8, Component, true, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(Component, "Ondrel", 2, EditorExtension, false, false, 0, kAttributeNone) \
    X(EditorExtension, "", 18, Object, true, false, 0, kAttributeNone) \
    X(Camera, "", 20, Behaviour, false, true, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(GameObject, "", 1, EditorExtension, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(RenderSettings, "", 104, LevelGameManager, false, false, kClassInitialize | kClassPostInitialize | kClassCleanup, kAttributeNone) \
    X(LevelGameManager, "", 3, GameManager, true, false, 0, kAttributeNone) \
    X(GameManager, "", 9, Object, true, false, 0, kAttributeNone) \
    X(Renderer, "", 25, Component, true, false, kClassInitialize | kClassPostInitialize | kClassCleanup, kAttributeNone) \
    X(GUIElement, "", 133, Behaviour, true, false, 0, kAttributeNone) \
    X(GUILayer, "", 92, Behaviour, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(MonoBehaviour, "", 114, Behaviour, false, true, kClassInitialize | kClassCleanup, kAttributeScriptHost) \
    X(Shader, "", 48, NamedObject, false, false, 0, kAttributeNone) \
    X(NamedObject, "", 130, EditorExtension, true, false, 0, kAttributeNone) \
    X(Material, "", 21, NamedObject, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(Sprite, "", 213, NamedObject, false, false, 0, kAttributeNone) \
    X(SpriteRenderer, "", 212, Renderer, false, true, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(TextAsset, "", 49, NamedObject, false, false, 0, kAttributeNone) \
    X(Texture, "", 27, NamedObject, true, false, kClassInitialize | kClassCleanup, kAttributeNoReferenceScan) \
    X(Texture2D, "", 28, Texture, false, false, kClassInitialize | kClassCleanup, kAttributeNoReferenceScan) \
    X(RenderTexture, "", 84, Texture, false, false, 0, kAttributeNoReferenceScan) \
    X(CustomRenderTexture, "", 86, RenderTexture, false, false, 0, kAttributeNone) \
    X(Transform, "", 4, Component, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(RectTransform, "UI", 224, Transform, false, true, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(SpriteAtlas, "", 687078895, NamedObject, false, false, 0, kAttributeNone) \
    X(Mesh, "", 43, NamedObject, false, false, 0, kAttributeNone) \
    X(ParticleSystem, "", 198, Component, false, true, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(Rigidbody, "", 54, Component, false, true, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(Collider, "", 56, Component, true, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(BoxCollider, "", 65, Collider, false, true, 0, kAttributeNone) \
    X(Animation, "", 111, Behaviour, false, true, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(Animator, "", 95, Behaviour, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(Font, "TextRendering", 128, NamedObject, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(Canvas, "UI", 223, Behaviour, false, true, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(CanvasGroup, "UI", 225, Behaviour, false, true, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(CanvasRenderer, "UI", 222, Component, false, true, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(AudioClip, "", 83, SampleClip, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(SampleClip, "", 271, NamedObject, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(AudioListener, "", 81, AudioBehaviour, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(AudioBehaviour, "", 180, Behaviour, true, false, 0, kAttributeNone) \
    X(AudioSource, "", 82, AudioBehaviour, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(Rigidbody2D, "", 50, Component, false, true, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(Collider2D, "", 53, Behaviour, true, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(MeshFilter, "", 33, Component, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(Projector, "", 119, Behaviour, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(MeshRenderer, "", 23, Renderer, false, true, kClassInitialize, kAttributeNone) \
    X(PreloadData, "", 150, NamedObject, false, false, 0, kAttributeNoReferenceScan) \
    X(Cubemap, "", 89, Texture2D, false, false, 0, kAttributeNone) \
    X(Texture3D, "", 117, Texture, false, false, 0, kAttributeNone) \
    X(Texture2DArray, "", 187, Texture, false, false, 0, kAttributeNone) \
    X(CubemapArray, "", 188, Texture, false, false, 0, kAttributeNone) \
    X(LowerResBlitTexture, "", 1480428607, Texture, false, false, 0, kAttributeNone) \
    X(BuildSettings, "", 141, GlobalGameManager, false, false, 0, kAttributeNone) \
    X(GlobalGameManager, "", 6, GameManager, true, false, 0, kAttributeNone) \
    X(DelayedCallManager, "", 98, GlobalGameManager, false, false, 0, kAttributeNone) \
    X(GraphicsSettings, "", 30, GlobalGameManager, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(InputManager, "", 13, GlobalGameManager, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(PlayerSettings, "", 129, GlobalGameManager, false, false, kClassInitialize | kClassPostInitialize | kClassCleanup, kAttributeNone) \
    X(ResourceManager, "", 147, GlobalGameManager, false, false, 0, kAttributeNoReferenceScan) \
    X(RuntimeInitializeOnLoadManager, "", 300, GlobalGameManager, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(ScriptMapper, "", 94, GlobalGameManager, false, false, 0, kAttributeNone) \
    X(TagManager, "", 78, GlobalGameManager, false, true, 0, kAttributeNoReferenceScan) \
    X(TimeManager, "", 5, GlobalGameManager, false, false, 0, kAttributeNone) \
    X(QualitySettings, "", 47, GlobalGameManager, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(MonoManager, "", 116, GlobalGameManager, false, false, 0, kAttributeNone) \
    X(MasterServerInterface, "", 155, GlobalGameManager, false, false, 0, kAttributeNone) \
    X(NetworkManager, "", 149, GlobalGameManager, false, false, kClassInitialize | kClassCleanup, kAttributeNoReferenceScan) \
    X(MonoScript, "", 115, TextAsset, false, false, 0, kAttributeNone) \
    X(PhysicsManager, "", 55, GlobalGameManager, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(OndrelConnectSettings, "", 310, GlobalGameManager, false, false, 0, kAttributeNone) \
    X(CloudWebServicesManager, "", 301, GlobalGameManager, false, false, 0, kAttributeNone) \
    X(AudioManager, "", 11, GlobalGameManager, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(Physics2DSettings, "", 19, GlobalGameManager, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(FlareLayer, "", 124, Behaviour, false, false, 0, kAttributeNone) \
    X(LightmapSettings, "", 157, LevelGameManager, false, false, 0, kAttributeNone) \
    X(ParticleSystemRenderer, "", 199, Renderer, false, true, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(RuntimeAnimatorController, "", 93, NamedObject, true, false, kClassCleanup, kAttributeNone) \
    X(AnimatorController, "", 91, RuntimeAnimatorController, false, false, kClassInitialize, kAttributeNone) \
    X(SkinnedMeshRenderer, "", 137, Renderer, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(MeshCollider, "", 64, Collider, false, true, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(AnimationClip, "", 74, Motion, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(Motion, "", 207, NamedObject, true, false, 0, kAttributeNone) \
    X(Light, "", 108, Behaviour, false, true, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(Avatar, "", 90, NamedObject, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(TrailRenderer, "", 96, Renderer, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(TextMesh, "TextRenderingPrivate", 102, Component, false, false, kClassInitialize | kClassCleanup, kAttributeNone) \
    X(CapsuleCollider, "", 136, Collider, false, true, 0, kAttributeNone) \
    X(SphereCollider, "", 135, Collider, false, true, 0, kAttributeNone)

// The live record of every class: its address is the class's identity. Before registration each
// holds the placeholder values.
namespace ClassType
{
// Declared apart from the macro because the list has no row for Object. It still needs a record,
// since base columns refer to it and CloneObject.cpp passes it as the base type when it produces a
// clone.
extern TypeRecord Object;
// Uses only the first column; the Camera row becomes "extern TypeRecord Camera;". The other seven
// parameters must still be present, because each expansion of the list passes eight arguments.
#define ONDREL_DECLARE_CLASS_TYPE(name, ns, id, base, abstract, sealed, callbacks, attribute) extern TypeRecord name;
// All records are declared before the row table takes their addresses, which is what lets a class
// stand ahead of its base in the list.
ONDREL_REGISTERED_CLASSES(ONDREL_DECLARE_CLASS_TYPE)
#undef ONDREL_DECLARE_CLASS_TYPE
} // namespace ClassType

// Live records of the twelve plain types that messages carry as parameters.
namespace MessageParameterType
{
// These records have no rows in the class list, so AttachClassImplementation returns false for
// them. RegisterMessageParameterTypes passes each one to the manager with a fixed id from 100000
// to 100011.
extern TypeRecord Int;
extern TypeRecord Bool;
extern TypeRecord Float;
extern TypeRecord MonoObject;
extern TypeRecord Collision;
extern TypeRecord Vector3f;
extern TypeRecord RootMotionData;
extern TypeRecord Collision2D;
extern TypeRecord AudioMixerLiveUpdateFloat;
extern TypeRecord AudioMixerLiveUpdateBool;
extern TypeRecord Polygon2D;
// A type of its own, registered like the others, rather than a null record.
extern TypeRecord Void;
} // namespace MessageParameterType

// Attribute types (records that are never registered).
namespace TypeAttributeType
{
extern TypeRecord NoReferenceScan;
extern TypeRecord ScriptHost;
} // namespace TypeAttributeType

// What a class's own source file supplies once the class is built.
struct ClassImplementation
{
    // Stays null until the class attaches something. Registration passes it on as it is, without
    // checking it against the row's isAbstract flag.
    ObjectFactory factory = nullptr;
    // Zero by default, so a class that never attached is registered with size 0.
    int32_t size = 0;
    // Each of the three callbacks takes effect only if the row also carries the matching flag, so
    // adding one to a class means changing its row as well as the code that attaches it.
    ClassCallback initialize = nullptr;
    ClassCallback postInitialize = nullptr;
    ClassCallback cleanup = nullptr;
};

// One expanded row of the list. It holds what is known at compile time, while ClassImplementation
// holds what the class supplies later; the two are matched by row index. The members must keep
// this order, because the table fills them by position.
struct RegisteredClassInfo
{
    // The first column turned into a string, so it always equals the name of the record in
    // ClassType.
    const char* className;
    // Kept apart from className: RectTransform is stored as "RectTransform" with "UI" here, not as
    // one joined name.
    const char* classNamespace;
    // Unrelated to the position of the row: GameObject has id 1 but is the fifth row. Reordering
    // rows changes the registration order and leaves the ids alone.
    int32_t persistentTypeID;
    // The key for attaching and reading back implementations. It points at the static record in
    // ClassType, which the row does not own.
    TypeRecord* liveRecord;
    // May point at a record whose own row comes later and has not been registered yet, as with
    // AudioClip and its base SampleClip. It can also be ClassType::Object, which has no row.
    TypeRecord* baseRecord;
    // Copied into the registration unchanged. Being a base does not imply it: Component is the
    // base of many rows and is not abstract.
    bool isAbstract;
    // No row uses a sealed class as its base; a new row that derives from one, such as Camera,
    // would contradict this flag.
    bool isSealed;
    // A mask, so it is tested with & and may be 0, which registers none of the three callbacks.
    uint32_t callbacks; // ClassCallbackFlags the class registers
    // Holds exactly one kind, which becomes an attribute array of length 1 or no array at all.
    ClassAttributeKind attribute;
};

// Must be changed together with the list: adding a row without raising it stops the build at the
// static_assert in ClassRegistration.cpp. It also sizes the array of implementations and bounds
// each loop over the rows.
inline constexpr int kRegisteredClassCount = 88;
// The rows of the class list, in registration order.
const RegisteredClassInfo* GetRegisteredClasses();

// Attaches a built class's factory, size and callbacks to its row. False for a record that is not
// in the class list.
bool AttachClassImplementation(const TypeRecord& liveRecord, const ClassImplementation& implementation);
// Reads back what was attached (the default implementation when nothing was).
ClassImplementation GetClassImplementation(const TypeRecord& liveRecord);

// Registers the twelve message parameter types in their fixed order.
void RegisterMessageParameterTypes(TypeManager& manager);
// Registers the message parameter types, then every class of the list in order.
void RegisterAllClasses(TypeManager& manager);
