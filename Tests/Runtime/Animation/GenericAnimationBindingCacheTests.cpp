// [AnimationBindingCache] Curves made into generic bindings and bound to live objects: script
// fields of every shape (hash, kind, written value and what it stores), game-object active
// flags, engine component fields, custom bindings, the paths and types that never bind, the
// rebuild after a flush, and a 200-curve clip loaded from a serialized file bound to a 64-bone
// hierarchy.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/BuiltinBindingNames.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Checksum.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/Animation/ClipFileWriter.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Support/Managed/AnimationBindingFixture/AnimationBindingFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace binding_cache_tests
{
namespace F = AnimationBindingFixture;

// CRC-32 values of the texts, from zlib.crc32.
constexpr uint32_t kSpeedHash = 0x0f26fef6u;
// The hash covers the whole dotted path: this value belongs to "a.inner" and the next to "a.b.c",
// not to the last field's name alone.
constexpr uint32_t kInnerHash = 0x261800bdu;
constexpr uint32_t kDeepHash = 0xb672576du;
constexpr uint32_t kIsActiveHash = 0x7c5a22f6u;
// Shared by two different field names, "fcozy" and "fkxaaed", which the collision test relies on.
constexpr uint32_t kCollidingHash = 0x4641f9e4u;

// A custom binding for the Transform type that serves "m_Custom" from a value of its own.
class ValueBinding final : public IAnimationBinding
{
public:
    // The bound property is ignored here and in WriteFloat, so properties bound through one
    // instance read and write the same number.
    float ReadFloat(const BoundProperty&) const override { return value; }
    void WriteFloat(const BoundProperty&, float v) const override { value = v; }
    void WriteReference(const BoundProperty&, int32_t) const override {}
    int32_t ReadReference(const BoundProperty&) const override { return 0; }
    // Claims a curve only when it is a float curve named "m_Custom"; on refusal the binding is
    // left untouched. The 77 takes the place of a name hash, so a test can tell that this method
    // chose the attribute.
    bool ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const override
    {
        if (isObjectReference || attribute != "m_Custom")
            return false;
        binding.attribute = 77;
        return true;
    }
    // Accepts whatever object it is given and returns the type of the bound value, Float, which
    // the cache hands back to the caller of BindGenericBinding.
    const TypeRecord* BindTarget(Object*, const GenericBinding& binding, BoundProperty& bound) const override
    {
        bound.targetWord = binding.attribute;
        return &MessageParameterType::Float;
    }
    // Mutable because the interface's write methods are const.
    mutable float value = 0.0f;
};

// Gives each test a fresh cache, animation module and script harness, installed in the global
// slots for the length of the test. The tests work through m_Cache directly, while the harness's
// own registrations reach it through the global slot.
class BindingCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The module and the cache are in place before the harness initialises the script
        // component, whose enabled-flag binding then registers here.
        m_PreviousCache = GetAnimationBindingCache();
        m_PreviousAnimation = GetIAnimation();
        m_Cache = std::make_unique<AnimationBindingCache>();
        SetAnimationBindingCache(m_Cache.get());
        SetIAnimation(&m_Animation);
        m_Harness = std::make_unique<ScriptHarness::Harness>(std::vector<std::string>{F::kAssembly});
        InitBuiltinBindingNames();
        // The cache is given the address of a fixture member, which outlives it: TearDown destroys
        // the cache before the fixture's members go. The 29 is the custom type that comes back in
        // bindings this object resolves.
        m_Cache->RegisterBinding(&ClassType::Transform, 29, &m_ValueBinding);
    }
    // Undoes SetUp from the end. Objects and harness go while the cache and module are still
    // installed, and the global slots get their previous values before m_Cache is destroyed, so
    // the slot is not left pointing at a dead cache.
    void TearDown() override
    {
        CleanupBuiltinBindingNames();
        m_Harness->DestroyAllObjects();
        m_Harness.reset();
        SetIAnimation(m_PreviousAnimation);
        SetAnimationBindingCache(m_PreviousCache);
        m_Cache.reset();
    }

    int32_t ScriptID(ScriptingClassPtr klass) { return m_Harness->ScriptFor(klass).GetInstanceID(); }

    // Turns a curve description into a binding and expects that step to succeed. Success says
    // nothing about binding: "missing" passes here and fails only in BindGenericBinding. The check
    // is not fatal, so after a failure the caller still gets a binding and runs on.
    GenericBinding Make(const char* path, const TypeRecord* type, int32_t script, const char* attribute, bool reference = false)
    {
        GenericBinding binding;
        EXPECT_TRUE(m_Cache->MakeGenericBinding(core::string(path), type, script, core::string(attribute), reference, binding)) << attribute;
        return binding;
    }

    std::unique_ptr<AnimationBindingCache> m_Cache;
    // The previous pointers are only kept to be put back; the fixture does not own what they point
    // to.
    AnimationBindingCache* m_PreviousCache = nullptr;
    QuorrelAnimation m_Animation;
    IAnimation* m_PreviousAnimation = nullptr;
    std::unique_ptr<ScriptHarness::Harness> m_Harness;
    ValueBinding m_ValueBinding;
};

// Takes each row through the same path: make the binding, bind it to the object, write a float,
// then compare both the script field itself and the value read back through the cache.
TEST_F(BindingCacheTest, ScriptFieldTable)
{
    GameObject& go = m_Harness->NewGameObject("root");
    MonoBehaviour* behaviour = m_Harness->AddScript<F::Bound>(go);
    F::Bound* instance = static_cast<F::Bound*>(behaviour->GetInstance());
    // Fatal, because the lambdas in the table dereference this pointer.
    ASSERT_NE(instance, nullptr);
    const int32_t script = ScriptID(mr::ClassOf<F::Bound>());
    Transform& transform = *go.QueryTransform();

    struct Case
    {
        const char* attribute;
        bool reference;
        int32_t kind; // 0: does not bind
        const TypeRecord* type;
        float written;
        // Reads the field straight from the script instance, bypassing the cache. Left empty for
        // rows that do not bind and for the reference row, which takes no float.
        std::function<double()> stored;
    };
    // The row order matters, since expected[] is matched by position. Bools go by magnitude with a
    // small tolerance: -0.5 stores true, 0.0005 stores false. Integers round to the nearest,
    // halves upward: 2.5 stores 3 and -2.5 stores -2; the enum turns 1.6 into 2.
    const Case cases[] = {
        {"speed", false, kBoundFloat, &MessageParameterType::Float, 1.25f, [&] { return instance->speed; }},
        {"a.inner", false, kBoundFloat, &MessageParameterType::Float, -3.5f, [&] { return instance->a.inner; }},
        {"a.b.c", false, kBoundFloat, &MessageParameterType::Float, 8.0f, [&] { return instance->a.b.c; }},
        {"flag", false, kBoundBool, &MessageParameterType::Bool, -0.5f, [&] { return instance->flag ? 1.0 : 0.0; }},
        {"flag", false, kBoundBool, &MessageParameterType::Bool, 0.0005f, [&] { return instance->flag ? 1.0 : 0.0; }},
        {"raw", false, kBoundNone, nullptr, 0.0f, nullptr},
        {"count", false, kBoundInt, &MessageParameterType::Int, 2.5f, [&] { return instance->count; }},
        {"count", false, kBoundInt, &MessageParameterType::Int, -2.5f, [&] { return instance->count; }},
        {"mode", false, kBoundEnum, &MessageParameterType::Int, 1.6f, [&] { return static_cast<int32_t>(instance->mode); }},
        {"anything", true, kBoundNone, nullptr, 0.0f, nullptr},
        {"texture", true, kBoundObjectReference, &ClassType::Texture, 0.0f, nullptr},
        {"texture", false, kBoundNone, nullptr, 0.0f, nullptr},
        {"missing", false, kBoundNone, nullptr, 0.0f, nullptr},
    };
    // Has nine entries for thirteen rows. The sixth is a filler for "raw", and the last four rows
    // have no stored function, so they never index past the end. A new row with a stored function
    // needs its entry at the same position.
    const double expected[] = {1.25, -3.5, 8.0, 1.0, 0.0, 0, 3.0, -2.0, 2.0};
    size_t row = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.attribute << " " << c.written);
        const GenericBinding binding = Make("", &ClassType::MonoBehaviour, script, c.attribute, c.reference);
        // Only the enum field makes an integer curve; the plain int "count" still travels as a
        // float curve.
        EXPECT_EQ(binding.isIntCurve, std::string(c.attribute) == "mode" ? 1 : 0);
        BoundProperty bound;
        const TypeRecord* type = m_Cache->BindGenericBinding(binding, transform, bound);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(bound.valueKind, c.kind);
        if (c.kind == kBoundNone)
        {
            EXPECT_EQ(bound.targetObject, nullptr);
            // The row counter must advance on this early exit too, or the later rows would be
            // compared with the wrong expected values.
            ++row;
            continue;
        }
        EXPECT_EQ(bound.targetObject, behaviour);
        if (c.stored)
        {
            AnimationBindingCache::WriteBoundFloat(bound, c.written);
            EXPECT_EQ(c.stored(), expected[row]);
            // Reading gives what the field holds after conversion, not what was written: "count"
            // written with 2.5 reads back as 3.
            EXPECT_EQ(AnimationBindingCache::ReadBoundFloat(bound), static_cast<float>(expected[row]));
        }
        ++row;
    }
    EXPECT_EQ(Make("", &ClassType::MonoBehaviour, script, "speed").attribute, kSpeedHash);
    EXPECT_EQ(Make("", &ClassType::MonoBehaviour, script, "a.inner").attribute, kInnerHash);
    EXPECT_EQ(Make("", &ClassType::MonoBehaviour, script, "a.b.c").attribute, kDeepHash);

    // References: any engine object's wrapper goes into the field and reads back as its id.
    BoundProperty reference;
    ASSERT_NE(m_Cache->BindGenericBinding(Make("", &ClassType::MonoBehaviour, script, "texture", true), transform, reference), nullptr);
    // An empty reference reads as id 0, and writing id 0 further down clears the field again.
    EXPECT_EQ(AnimationBindingCache::ReadBoundReference(reference), 0);
    EXPECT_TRUE(AnimationBindingCache::WriteBoundReference(reference, go.GetInstanceID()));
    // The same id a second time is no change, so the write reports false.
    EXPECT_FALSE(AnimationBindingCache::WriteBoundReference(reference, go.GetInstanceID()));
    EXPECT_EQ(AnimationBindingCache::ReadBoundReference(reference), go.GetInstanceID());
    EXPECT_TRUE(AnimationBindingCache::WriteBoundReference(reference, 0));
    EXPECT_EQ(instance->texture.get(), nullptr);
    // A written value that does not change the field reports no change.
    BoundProperty speed;
    m_Cache->BindGenericBinding(Make("", &ClassType::MonoBehaviour, script, "speed"), transform, speed);
    // The field still holds 1.25 from the first row of the table, so this write changes nothing.
    EXPECT_FALSE(AnimationBindingCache::WriteBoundFloat(speed, 1.25f));
    EXPECT_TRUE(AnimationBindingCache::WriteBoundFloat(speed, 2.0f));
}

// A binding carries the name's hash and not its text, so both names lead to the same field. The
// write made through "fkxaaed" therefore lands in "fcozy" as well, and "fkxaaed" keeps its 0.
TEST_F(BindingCacheTest, TwoFieldsOfOneHashKeepTheFirstAndSayWhy)
{
    GameObject& go = m_Harness->NewGameObject("root");
    MonoBehaviour* behaviour = m_Harness->AddScript<F::Bound>(go);
    F::Bound* instance = static_cast<F::Bound*>(behaviour->GetInstance());
    const int32_t script = ScriptID(mr::ClassOf<F::Bound>());
    for (const char* name : {"fcozy", "fkxaaed"})
    {
        const GenericBinding binding = Make("", &ClassType::MonoBehaviour, script, name);
        EXPECT_EQ(binding.attribute, kCollidingHash);
        BoundProperty bound;
        ASSERT_NE(m_Cache->BindGenericBinding(binding, *go.QueryTransform(), bound), nullptr);
        AnimationBindingCache::WriteBoundFloat(bound, 4.0f);
    }
    EXPECT_EQ(instance->fcozy, 4.0f);
    EXPECT_EQ(instance->fkxaaed, 0.0f);
    // One message for the pair, although two bindings were resolved.
    EXPECT_EQ(m_Harness->Log().Count("the fields \"fcozy\" and \"fkxaaed\" have the same name hash 0x4641f9e4"), 1u);
}

TEST_F(BindingCacheTest, GameObjectsEngineFieldsAndCustomBindings)
{
    GameObject& root = m_Harness->NewGameObject("root");
    GameObject& child = m_Harness->NewGameObject("child");
    child.QueryTransform()->SetParent(root.QueryTransform());
    MonoBehaviour* behaviour = m_Harness->AddScript<F::Bound>(child);
    const int32_t script = ScriptID(mr::ClassOf<F::Bound>());
    Transform& rootTransform = *root.QueryTransform();
    Transform& childTransform = *child.QueryTransform();

    // The root's own active flag is not animatable; a child's is.
    BoundProperty bound;
    // The binding itself can be made; the refusal comes when it is bound.
    EXPECT_EQ(m_Cache->BindGenericBinding(Make("", &ClassType::GameObject, 0, "m_IsActive"), rootTransform, bound), nullptr);
    const GenericBinding active = Make("child", &ClassType::GameObject, 0, "m_IsActive");
    EXPECT_EQ(active.attribute, kIsActiveHash);
    ASSERT_EQ(m_Cache->BindGenericBinding(active, childTransform, bound), &MessageParameterType::Bool);
    EXPECT_EQ(bound.valueKind, kBoundGameObjectActive);
    EXPECT_EQ(AnimationBindingCache::ReadBoundFloat(bound), 1.0f);
    // For an active flag the write returns false even though the child does go inactive, so the
    // result cannot be read as "nothing changed" for this kind.
    EXPECT_FALSE(AnimationBindingCache::WriteBoundFloat(bound, 0.0f));
    EXPECT_FALSE(child.IsSelfActive());
    EXPECT_EQ(m_Cache->BindGenericBinding(Make("child", &ClassType::GameObject, 0, "m_Layer"), childTransform, bound), nullptr);

    // An engine component's field, through its type tree.
    Camera* camera = static_cast<Camera*>(AddComponentByName(&root, "Camera", nullptr));
    ASSERT_NE(camera, nullptr);
    // The attribute is the field's name as the type tree spells it, spaces included.
    ASSERT_EQ(m_Cache->BindGenericBinding(Make("", &ClassType::Camera, 0, "near clip plane"), rootTransform, bound), &MessageParameterType::Float);
    EXPECT_TRUE(AnimationBindingCache::WriteBoundFloat(bound, 0.75f));
    EXPECT_EQ(camera->GetNear(), 0.75f);
    EXPECT_EQ(m_Cache->BindGenericBinding(Make("", &ClassType::Camera, 0, "no such field"), rootTransform, bound), nullptr);

    // Custom bindings: the script component's enabled flag, and one registered for transforms.
    const GenericBinding enabled = Make("child", &ClassType::MonoBehaviour, script, "m_Enabled");
    // This binding was not registered by the fixture; it comes from the script component's
    // initialisation inside the harness, which is why the cache has to be installed first.
    EXPECT_EQ(enabled.customType, 24);
    ASSERT_EQ(m_Cache->BindGenericBinding(enabled, childTransform, bound), &MessageParameterType::Bool);
    EXPECT_EQ(bound.targetObject, behaviour);
    AnimationBindingCache::WriteBoundFloat(bound, 0.0f);
    EXPECT_FALSE(behaviour->GetEnabled());
    const GenericBinding custom = Make("", &ClassType::Transform, 0, "m_Custom");
    EXPECT_EQ(custom.customType, 29);
    EXPECT_EQ(custom.attribute, 77u);
    ASSERT_EQ(m_Cache->BindGenericBinding(custom, rootTransform, bound), &MessageParameterType::Float);
    AnimationBindingCache::WriteBoundFloat(bound, 6.0f);
    EXPECT_EQ(m_ValueBinding.value, 6.0f);
    EXPECT_EQ(AnimationBindingCache::ReadBoundFloat(bound), 6.0f);

    // Custom types with no registered binding, or outside the table, do not bind.
    GenericBinding unregistered = custom;
    // Only the custom type differs from the binding that has just bound, so the refusal can come
    // from nothing else.
    unregistered.customType = 22;
    EXPECT_EQ(m_Cache->BindGenericBinding(unregistered, rootTransform, bound), nullptr);
    unregistered.customType = 40;
    EXPECT_EQ(m_Cache->BindGenericBinding(unregistered, rootTransform, bound), nullptr);
    EXPECT_EQ(m_Cache->BindScriptOrCustomBinding(unregistered, rootTransform, bound), nullptr);
    // The same variable held successful bindings before, so this also shows that a failed bind
    // leaves no old kind behind.
    EXPECT_EQ(bound.valueKind, 0);

    // Animator channels are the animator's own; animator attributes outside them are fields.
    const GenericBinding channel = Make("", &ClassType::Animator, 0, "Spine Front-Back");
    EXPECT_EQ(channel.customType, kBuiltinChannelBindingType);
    // A channel's attribute is its index among the builtin names, not the CRC. The 16 is the
    // length of the text.
    EXPECT_EQ(channel.attribute, static_cast<uint32_t>(FindBuiltinBinding(ComputeCRC32("Spine Front-Back", 16))));
    EXPECT_TRUE(IsBuiltinChannelBinding(channel));
    EXPECT_FALSE(IsBuiltinChannelBinding(custom));
}

// Curves are refused at two stages: a bad path or a reference without a type already fails when
// the binding is made, while a wrong script is noticed only when it is bound.
TEST_F(BindingCacheTest, CurvesThatNeverBind)
{
    GenericBinding binding;
    // A reference curve without a type, and paths that climb, start at the top or nest too deep.
    EXPECT_FALSE(m_Cache->MakeGenericBinding(core::string("a"), nullptr, 0, core::string("m_Sprite"), true, binding));
    // The same curve without a type is accepted once it is not a reference curve.
    EXPECT_TRUE(m_Cache->MakeGenericBinding(core::string("a"), nullptr, 0, core::string("m_Sprite"), false, binding));
    std::string deep = "b";
    // Starts at 1 because the string already has one segment, so "deep" ends with exactly
    // kMaxPathDepth segments, the deepest path allowed, and "deeper" has one too many. With a
    // limit of 3 they would be "b/b/b" and "b/b/b/b".
    for (int i = 1; i < AnimationBindingCache::kMaxPathDepth; ++i)
        deep += "/b";
    std::string deeper = deep + "/b";
    for (const std::string& path : {std::string("a/../b"), std::string(".."), std::string("/a"), deeper})
    {
        EXPECT_FALSE(m_Cache->MakeGenericBinding(core::string(path.c_str()), &ClassType::GameObject, 0, core::string("m_IsActive"), false, binding))
            << path.substr(0, 16);
        EXPECT_FALSE(AnimationBindingCache::IsBindablePath(path.c_str()));
    }
    EXPECT_TRUE(AnimationBindingCache::IsBindablePath(deep.c_str()));
    // Dots are refused only when ".." is a whole segment; "..b" and "c." are ordinary names.
    EXPECT_TRUE(AnimationBindingCache::IsBindablePath("a/..b/c."));

    GameObject& root = m_Harness->NewGameObject("root");
    GameObject& child = m_Harness->NewGameObject("kid");
    child.QueryTransform()->SetParent(root.QueryTransform());
    Transform& rootTransform = *root.QueryTransform();
    EXPECT_EQ(AnimationBindingCache::FindBindingTransform(rootTransform, ""), &rootTransform);
    EXPECT_EQ(AnimationBindingCache::FindBindingTransform(rootTransform, "kid"), child.QueryTransform());
    // Null although the child does have a parent: the search only goes downward from the given
    // transform.
    EXPECT_EQ(AnimationBindingCache::FindBindingTransform(*child.QueryTransform(), ".."), nullptr);
    EXPECT_EQ(AnimationBindingCache::FindBindingTransform(rootTransform, "/root/kid"), nullptr);
    EXPECT_EQ(AnimationBindingCache::FindBindingTransform(rootTransform, "nobody"), nullptr);

    // A script binding whose script is not a script asset, or whose class no component carries.
    BoundProperty bound;
    // The id is that of a game object, so it names a live object that is not a script.
    const GenericBinding noScript = Make("", &ClassType::MonoBehaviour, root.GetInstanceID(), "speed");
    EXPECT_EQ(m_Cache->BindGenericBinding(noScript, rootTransform, bound), nullptr);
    const GenericBinding otherClass = Make("", &ClassType::MonoBehaviour, ScriptID(mr::ClassOf<F::Other>()), "speed");
    // The root now carries a component with a "speed" field, yet the next bind still fails: the
    // script's class has to match, not just the field's name.
    m_Harness->AddScript<F::Bound>(root);
    EXPECT_EQ(m_Cache->BindGenericBinding(otherClass, rootTransform, bound), nullptr);
    EXPECT_EQ(bound.valueKind, 0);
}

TEST_F(BindingCacheTest, FlushRebuildsAClassTableAtItsNextBind)
{
    GameObject& go = m_Harness->NewGameObject("root");
    m_Harness->AddScript<F::Bound>(go);
    const GenericBinding speed = Make("", &ClassType::MonoBehaviour, ScriptID(mr::ClassOf<F::Bound>()), "speed");
    BoundProperty bound;
    ASSERT_NE(m_Cache->BindGenericBinding(speed, *go.QueryTransform(), bound), nullptr);
    EXPECT_EQ(m_Cache->GetScriptTableCount(), 1u);
    // The binding made earlier stays usable across the flush, since it names the script and field
    // by id and hash and not by a pointer into the table.
    m_Cache->FlushScriptTables();
    EXPECT_EQ(m_Cache->GetScriptTableCount(), 0u);
    BoundProperty again;
    ASSERT_NE(m_Cache->BindGenericBinding(speed, *go.QueryTransform(), again), nullptr);
    EXPECT_EQ(m_Cache->GetScriptTableCount(), 1u);
    // The rebuilt table resolves the field to the same target word as before.
    EXPECT_EQ(again.targetWord, bound.targetWord);
}
}
