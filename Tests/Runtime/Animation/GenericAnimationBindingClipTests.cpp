// [AnimationBindingCache] End to end: a generic clip of 200 curves (transform, script-field,
// engine-field, game-object, custom-binding and reference curves, and curves that must not bind)
// is written to a serialized file beside its script asset, loaded through the persistent
// manager and bound to a 64-bone hierarchy through the cache; every curve reaches its expected
// target, and values written through the bound properties read back from the objects.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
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
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Tests/Support/Managed/AnimationBindingFixture/AnimationBindingFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace binding_clip_tests
{
namespace F = AnimationBindingFixture;

// Passed to ObjectTransferVia as a template argument in WriteAndLoad, where kTypeName supplies the
// type name used when the script asset's bytes are written.
struct MonoScriptTypeName
{
    static constexpr const char* kTypeName = "MonoScript";
};

// Stands for the script asset in the written clip; replaced by (file 0, path 2) in the bytes.
constexpr int32_t kScriptMarker = 0x5C5C5C5C;

// Selects the object that ExpectedObject returns for a curve. None marks a curve that must not
// bind: its returned type must be null, its valueKind 0 and its targetObject null.
enum class Target
{
    None,
    Transform,
    Script,
    Camera,
    GameObject,
    Custom,
};

// What one curve must bind to: the kind of target and the bone (or -1 for the root).
struct Expectation
{
    Target target;
    // Index into m_Bones, computed as arm * 8 + joint, so 27 is joint 3 of arm 3. For None the
    // value has no effect on the expected object.
    int bone;
    // The valueKind that the bound property must report, 0 for a curve that must not bind.
    int32_t kind;
};

// Holds the rig, the loaded assets and the expectations. BuildRig has to run before any curve is
// added, because it fills the bones, paths and scripts that curves refer to, and WriteAndLoad
// comes after the last curve, since it writes the clip as it stands.
class BindingClipTest : public ::testing::Test
{
protected:
    // Saves the global cache and animation interface before replacing them with the fixture's own,
    // so that TearDown can restore both and other tests are not affected.
    void SetUp() override
    {
        m_PreviousCache = GetAnimationBindingCache();
        m_PreviousAnimation = GetIAnimation();
        m_Cache = std::make_unique<AnimationBindingCache>();
        SetAnimationBindingCache(m_Cache.get());
        SetIAnimation(&m_Animation);
        CreateFileSystem();
        std::string pattern = (std::filesystem::temp_directory_path() / "bindingclipXXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX inside the buffer it is given, which is why it gets
        // a writable string. m_Folder keeps a copy of the resulting unique name.
        m_Folder = mkdtemp(pattern.data());
        m_Harness = std::make_unique<ScriptHarness::Harness>(std::vector<std::string>{F::kAssembly});
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
        InitBuiltinBindingNames();
    }
    // Undoes SetUp. Loaded objects are deleted while the manager still exists, and the global
    // cache pointer is switched back before m_Cache is freed, so it does not point to a destroyed
    // cache.
    void TearDown() override
    {
        CleanupBuiltinBindingNames();
        // An ID that yields no object is skipped, so a test that stopped after a failed load can
        // still be torn down.
        for (int32_t id : m_Loaded)
            if (Object* object = Object::IDToPointer(id))
                DeleteObjectInternal(object);
        m_Harness->DestroyAllObjects();
        m_Manager.reset();
        m_Harness.reset();
        SetIAnimation(m_PreviousAnimation);
        SetAnimationBindingCache(m_PreviousCache);
        m_Cache.reset();
        // The error_code overload reports a file system failure through its argument instead of
        // throwing, so a folder that can't be removed does not fail the test.
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }

    // 8 arms of 8 bones under the root: "arm<k>", "arm<k>/j1", ..., "arm<k>/j1/.../j7".
    void BuildRig()
    {
        m_Root = &m_Harness->NewGameObject("Rig");
        for (int arm = 0; arm < 8; ++arm)
        {
            // Each arm starts again at the root; parent then moves to the newest bone, which makes
            // the eight bones one chain instead of siblings.
            Transform* parent = m_Root->QueryTransform();
            std::string path;
            for (int joint = 0; joint < 8; ++joint)
            {
                const std::string name = joint == 0 ? "arm" + std::to_string(arm) : "j" + std::to_string(joint);
                GameObject& bone = m_Harness->NewGameObject(name.c_str());
                bone.QueryTransform()->SetParent(parent);
                parent = bone.QueryTransform();
                // Paths leave out the root's own name. Arm 2, joint 2 gives "arm2/j1/j2", stored
                // at index 18 in both m_Paths and m_Bones.
                path += (joint == 0 ? "" : "/") + name;
                m_Bones.push_back(&bone);
                m_Paths.push_back(path);
            }
            // Only joint 0 of an arm carries the script, so m_Scripts[k] sits on m_Bones[k * 8].
            m_Scripts.push_back(m_Harness->AddScript<F::Bound>(*m_Bones[arm * 8]));
        }
        m_Camera = static_cast<Camera*>(AddComponentByName(m_Root, "Camera", nullptr));
    }

    // Appends the curve and its expectation together, so index i means the same curve in both
    // lists. The checks after loading rely on this and on the file keeping the curve order.
    void AddFloat(AnimationClip& clip, const std::string& path, const TypeRecord* type, bool script, const char* attribute, Expectation expected)
    {
        FloatCurve curve;
        curve.path = path.c_str();
        curve.attribute = attribute;
        curve.classID.type = type;
        // The marker is stored as an instance ID only to be found again in the written bytes.
        // Curves on engine types get 0, an empty reference that the patch loop in WriteAndLoad
        // leaves alone.
        curve.script = PPtr<MonoScript>(script ? kScriptMarker : 0);
        curve.curve.GetKeys().push_back(Keyframe(0.0f, 1.0f));
        clip.GetFloatCurves().push_back(curve);
        m_Expected.push_back(expected);
    }
    // Reference curves sit in their own array of the clip, so their expectations need a separate
    // list. No keys are added, because binding uses just the path, type, script and attribute.
    void AddReference(AnimationClip& clip, const std::string& path, const char* attribute, Expectation expected)
    {
        PPtrCurve curve;
        curve.path = path.c_str();
        curve.attribute = attribute;
        curve.classID.type = &ClassType::MonoBehaviour;
        curve.script = PPtr<MonoScript>(kScriptMarker);
        clip.GetPPtrCurves().push_back(curve);
        m_ReferenceExpected.push_back(expected);
    }

    // The clip at path 1 and the Bound script asset at path 2 of one file, loaded back.
    AnimationClip* WriteAndLoad(AnimationClip& clip)
    {
        MonoScript& script = m_Harness->ScriptFor(mr::ClassOf<F::Bound>());
        TypeTree clipTree;
        GenerateTypeTree(clip, clipTree, 0);
        TypeTree scriptTree;
        GenerateTypeTree(script, scriptTree, 0);
        SerializedFileBuilder builder;
        BuilderType clipType;
        clipType.classID = ClassType::AnimationClip.persistentTypeID;
        clipType.tree = &clipTree;
        BuilderType scriptType;
        scriptType.classID = ClassType::MonoScript.persistentTypeID;
        scriptType.tree = &scriptTree;
        // The order matters: the objects below name their type by index, 0 for the clip and 1 for
        // the script. The entries point to the two local trees, which must therefore live until
        // Build has run.
        builder.types = {clipType, scriptType};
        std::vector<uint8_t> clipBytes = WriteObjectBytes(clip, 0);
        // (marker, 0) → (0, 2): the script asset of this file.
        for (size_t at = 0; at + 12 <= clipBytes.size(); ++at)
        {
            // The scan advances byte by byte since the offsets of the references are not known,
            // and memcpy can read at any alignment. Requiring path 0 also pins the position: one
            // byte too early, the marker's last 0x5C would fall into path and make it nonzero.
            int32_t file = 0;
            int64_t path = 0;
            std::memcpy(&file, clipBytes.data() + at, 4);
            std::memcpy(&path, clipBytes.data() + at + 4, 8);
            if (file == kScriptMarker && path == 0)
            {
                const int32_t ownFile = 0;
                const int64_t scriptPath = 2;
                std::memcpy(clipBytes.data() + at, &ownFile, 4);
                std::memcpy(clipBytes.data() + at + 4, &scriptPath, 8);
                // Together with the loop's own increment this skips the 12 bytes just rewritten.
                at += 11;
            }
        }
        BuilderObject clipObject;
        // Path IDs are assigned by hand. The 1 here and the 2 below must agree with the scriptPath
        // patched in above and with the two lookups after the file is written.
        clipObject.pathID = 1;
        clipObject.type = 0;
        clipObject.classID = static_cast<uint16_t>(clipType.classID);
        clipObject.bytes = clipBytes;
        ObjectTransferVia<MonoScriptTypeName> scriptVia{&script};
        BuilderObject scriptObject;
        scriptObject.pathID = 2;
        scriptObject.type = 1;
        scriptObject.classID = static_cast<uint16_t>(scriptType.classID);
        scriptObject.bytes = WriteBytes(scriptVia);
        builder.objects = {clipObject, scriptObject};
        const std::vector<uint8_t> file = builder.Build();
        const std::string path = m_Folder + "/rig.anim";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // Closing flushes the stream, so the file is complete on disk before the manager is asked
        // for its objects.
        out.close();
        const int32_t clipID = m_Manager->PathAndPathIDToInstanceID(core::string(path.c_str()), 1);
        m_ScriptID = m_Manager->PathAndPathIDToInstanceID(core::string(path.c_str()), 2);
        m_Loaded.push_back(clipID);
        m_Loaded.push_back(m_ScriptID);
        // Gives null if the object did not load or is not a clip; the caller has to check before
        // using it.
        return dynamic_cast<AnimationClip*>(Object::IDToPointer(clipID));
    }

    // None ends in the default case and gives null, which matches the empty targetObject of a
    // failed bind. Custom gives the bone's Transform, because the custom binding is registered for
    // that type.
    Object* ExpectedObject(const Expectation& e)
    {
        GameObject* go = e.bone < 0 ? m_Root : m_Bones[e.bone];
        switch (e.target)
        {
            case Target::Script:
                // Integer division turns a bone index into its arm: bone 24 belongs to
                // m_Scripts[3].
                return m_Scripts[e.bone / 8];
            case Target::Camera:
                return m_Camera;
            case Target::GameObject:
                return go;
            case Target::Custom:
                return go->QueryTransform();
            default:
                return nullptr;
        }
    }

    std::unique_ptr<AnimationBindingCache> m_Cache;
    AnimationBindingCache* m_PreviousCache = nullptr;
    QuorrelAnimation m_Animation;
    IAnimation* m_PreviousAnimation = nullptr;
    std::unique_ptr<ScriptHarness::Harness> m_Harness;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::string m_Folder;
    // Instance IDs of the clip and script read from the file, which TearDown deletes.
    std::vector<int32_t> m_Loaded;
    int32_t m_ScriptID = 0;
    GameObject* m_Root = nullptr;
    std::vector<GameObject*> m_Bones;
    std::vector<std::string> m_Paths;
    std::vector<MonoBehaviour*> m_Scripts;
    Camera* m_Camera = nullptr;
    // Parallel to the clip's float curves; m_ReferenceExpected is the same for its reference
    // curves.
    std::vector<Expectation> m_Expected;
    std::vector<Expectation> m_ReferenceExpected;
};

// A custom binding for transforms that keeps one value per bound transform.
class PerTargetBinding final : public IAnimationBinding
{
public:
    // operator[] inserts 0 for a transform that has not been written yet, so even a read can add
    // an entry.
    float ReadFloat(const BoundProperty& bound) const override { return values[bound.targetObject]; }
    void WriteFloat(const BoundProperty& bound, float v) const override { values[bound.targetObject] = v; }
    void WriteReference(const BoundProperty&, int32_t) const override {}
    int32_t ReadReference(const BoundProperty&) const override { return 0; }
    bool ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const override
    {
        // The comparison is exact, and a reference curve is refused even under the right name.
        if (isObjectReference || attribute != "m_Swing")
            return false;
        binding.attribute = 1;
        return true;
    }
    // Accepts whatever it is given and leaves the bound property untouched, so the targetObject
    // used as the map key has to be filled in by the cache.
    const TypeRecord* BindTarget(Object*, const GenericBinding&, BoundProperty&) const override { return &MessageParameterType::Float; }
    // Mutable because the interface's write methods are const although this binding keeps its
    // state here.
    mutable std::map<Object*, float> values;
};

// Works in stages: build the rig and the source clip, send the clip through a file, bind each
// float and reference curve alone, bind them all again in one batch, then write values and read
// them from the objects. Later stages address curves by index, so the order in which they are
// added is part of the test.
TEST_F(BindingClipTest, TwoHundredCurvesBindToASixtyFourBoneHierarchy)
{
    PerTargetBinding swing;
    // The 29 given here is the valueKind expected of the m_Swing curves further down; the two must
    // stay equal.
    m_Cache->RegisterBinding(&ClassType::Transform, 29, &swing);
    BuildRig();
    ASSERT_EQ(m_Bones.size(), 64u);
    ASSERT_NE(m_Camera, nullptr);

    AnimationClip* source = static_cast<AnimationClip*>(Object::Produce(&ClassType::AnimationClip, &ClassType::AnimationClip, 0, kMemAnimation, kCreateObjectDefault));
    source->SetName("RigMotion");
    // Expected bone of each transform curve, positions first and rotations after them. Bones 0 to
    // 31 therefore appear twice.
    std::vector<int> transformBones;
    for (int bone = 0; bone < 64; ++bone)
    {
        Vector3Curve curve;
        curve.path = m_Paths[bone].c_str();
        curve.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(1.0f, 2.0f, 3.0f)));
        source->GetPositionCurves().push_back(curve);
        transformBones.push_back(bone);
    }
    for (int bone = 0; bone < 32; ++bone)
    {
        QuaternionCurve curve;
        curve.path = m_Paths[bone].c_str();
        curve.curve.GetKeys().push_back(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
        source->GetRotationCurves().push_back(curve);
        transformBones.push_back(bone);
    }
    const TypeRecord* script = &ClassType::MonoBehaviour;
    // Each arm adds 11 float curves and one reference curve. Curve k of an arm has float index arm
    // * 11 + k, with speed at 0, flag at 3, m_Enabled at 4 and m_Swing at 7. The final checks use
    // these offsets, so adding or moving a curve here means changing them too.
    for (int arm = 0; arm < 8; ++arm)
    {
        const int first = arm * 8;
        const std::string& armPath = m_Paths[first];
        AddFloat(*source, armPath, script, true, "speed", {Target::Script, first, kBoundFloat});
        AddFloat(*source, armPath, script, true, "a.inner", {Target::Script, first, kBoundFloat});
        AddFloat(*source, armPath, script, true, "count", {Target::Script, first, kBoundInt});
        AddFloat(*source, armPath, script, true, "flag", {Target::Script, first, kBoundBool});
        AddFloat(*source, armPath, script, true, "m_Enabled", {Target::Script, first, 24});
        AddFloat(*source, m_Paths[first + 1], &ClassType::GameObject, false, "m_IsActive", {Target::GameObject, first + 1, kBoundGameObjectActive});
        AddFloat(*source, m_Paths[first + 2], &ClassType::GameObject, false, "m_IsActive", {Target::GameObject, first + 2, kBoundGameObjectActive});
        AddFloat(*source, m_Paths[first + 3], &ClassType::Transform, false, "m_Swing", {Target::Custom, first + 3, 29});
        // What must not bind: a byte field, a field the script lacks, a bone that is not there.
        AddFloat(*source, armPath, script, true, "raw", {Target::None, 0, 0});
        AddFloat(*source, armPath, script, true, "missing", {Target::None, 0, 0});
        AddFloat(*source, armPath + "/nope", &ClassType::GameObject, false, "m_IsActive", {Target::None, 0, 0});
        AddReference(*source, armPath, "texture", {Target::Script, first, kBoundObjectReference});
    }
    AddFloat(*source, "", &ClassType::Camera, false, "near clip plane", {Target::Camera, -1, kBoundFloat});
    AddFloat(*source, "", &ClassType::Camera, false, "field of view", {Target::Camera, -1, kBoundFloat});
    AddFloat(*source, "", &ClassType::Camera, false, "no such field", {Target::None, 0, 0});
    // The active state binds on bones but is expected to fail on the root itself, which the empty
    // path names.
    AddFloat(*source, "", &ClassType::GameObject, false, "m_IsActive", {Target::None, 0, 0});
    // Paths are matched by child names from the root down: ".." does not climb, and a leading
    // slash with the root's name does not resolve.
    AddFloat(*source, "arm0/../arm1", &ClassType::GameObject, false, "m_IsActive", {Target::None, 0, 0});
    AddFloat(*source, "/Rig/arm1", &ClassType::GameObject, false, "m_IsActive", {Target::None, 0, 0});
    AddReference(*source, m_Paths[0], "anything", {Target::None, 0, 0});
    // The field exists and binds as a float curve, but a reference curve must not bind to it.
    AddReference(*source, m_Paths[8], "speed", {Target::None, 0, 0});
    // 64 positions, 32 rotations, 8 * 11 + 6 = 94 floats and 8 + 2 = 10 references make 200.
    ASSERT_EQ(source->GetPositionCurves().size() + source->GetRotationCurves().size() + source->GetFloatCurves().size() + source->GetPPtrCurves().size(), 200u);

    AnimationClip* clip = WriteAndLoad(*source);
    // The source clip is not in m_Loaded, so it is deleted here, ahead of the assertion that could
    // end the test.
    DeleteObjectInternal(source);
    ASSERT_NE(clip, nullptr);
    // Equal sizes are required before the loops below index the curves and the expectations side
    // by side.
    ASSERT_EQ(clip->GetFloatCurves().size(), m_Expected.size());
    ASSERT_EQ(clip->GetPPtrCurves().size(), m_ReferenceExpected.size());
    Object* loadedScript = Object::IDToPointer(m_ScriptID);
    ASSERT_NE(loadedScript, nullptr);
    // Script curves name this loaded asset, so it must lead to the managed class that the rig's
    // scripts are instances of.
    ASSERT_EQ(static_cast<MonoScript*>(loadedScript)->GetClass(), mr::ClassOf<F::Bound>());

    Transform& root = *m_Root->QueryTransform();
    // Runs on through both loops to follow transformBones: index 64 is the first rotation curve,
    // on bone 0.
    size_t transformIndex = 0;
    // Transform curves resolve to the bone at their path.
    for (const Vector3Curve& curve : clip->GetPositionCurves())
        EXPECT_EQ(AnimationBindingCache::FindBindingTransform(root, curve.path.c_str()), m_Bones[transformBones[transformIndex++]]->QueryTransform());
    for (const QuaternionCurve& curve : clip->GetRotationCurves())
        EXPECT_EQ(AnimationBindingCache::FindBindingTransform(root, curve.path.c_str()), m_Bones[transformBones[transformIndex++]]->QueryTransform());

    // Every curve's binding and transform, for the batch bind below (a null transform where the
    // path does not resolve or cannot bind).
    std::vector<GenericBinding> batchBindings;
    std::vector<Transform*> batchTransforms;
    std::vector<BoundProperty> singleResults;
    std::vector<const TypeRecord*> singleTypes;
    // Binds one curve alone and records input and result for the batch comparison. It appends to
    // all four lists even on failure, so entry i stays the same curve in each of them.
    const auto bind = [&](const CurveTarget& curve, bool reference, BoundProperty& bound) -> const TypeRecord* {
        bound = BoundProperty{};
        Transform* target = AnimationBindingCache::FindBindingTransform(root, curve.path.c_str());
        GenericBinding binding;
        // The null test comes first, so no binding is made for a path that leads nowhere. In that
        // case bound keeps the default state set above.
        const bool bindable = target != nullptr &&
                              m_Cache->MakeGenericBinding(curve.path, curve.classID.type, curve.script.GetInstanceID(), curve.attribute, reference, binding);
        const TypeRecord* type = bindable ? m_Cache->BindGenericBinding(binding, *target, bound) : nullptr;
        batchBindings.push_back(binding);
        batchTransforms.push_back(bindable ? target : nullptr);
        singleResults.push_back(bound);
        singleTypes.push_back(type);
        return type;
    };
    std::vector<BoundProperty> floats;
    for (size_t i = 0; i < m_Expected.size(); ++i)
    {
        const FloatCurve& curve = clip->GetFloatCurves()[i];
        SCOPED_TRACE(testing::Message() << "float curve " << i << " " << curve.path.c_str() << " " << curve.attribute.c_str());
        BoundProperty bound;
        const TypeRecord* type = bind(curve, false, bound);
        const Expectation& e = m_Expected[i];
        EXPECT_EQ(type != nullptr, e.target != Target::None);
        EXPECT_EQ(bound.valueKind, e.kind);
        EXPECT_EQ(bound.targetObject, ExpectedObject(e));
        floats.push_back(bound);
    }
    for (size_t i = 0; i < m_ReferenceExpected.size(); ++i)
    {
        const PPtrCurve& curve = clip->GetPPtrCurves()[i];
        SCOPED_TRACE(testing::Message() << "reference curve " << i << " " << curve.attribute.c_str());
        BoundProperty bound;
        const TypeRecord* type = bind(curve, true, bound);
        const Expectation& e = m_ReferenceExpected[i];
        EXPECT_EQ(type != nullptr, e.target != Target::None);
        EXPECT_EQ(bound.valueKind, e.kind);
        if (e.target != Target::None)
        {
            EXPECT_EQ(type, &ClassType::Texture);
            // The value is just an instance ID, here that of the bone's GameObject, and the round
            // trip compares IDs.
            EXPECT_TRUE(AnimationBindingCache::WriteBoundReference(bound, m_Bones[e.bone]->GetInstanceID()));
            EXPECT_EQ(AnimationBindingCache::ReadBoundReference(bound), m_Bones[e.bone]->GetInstanceID());
        }
    }

    // One batch call binds every curve exactly as the single binds did: the look-up it shares
    // between consecutive curves of one object never carries over to another object or script.
    std::vector<BoundProperty> batch(batchBindings.size());
    std::vector<const TypeRecord*> batchTypes(batchBindings.size());
    const size_t batchBound = m_Cache->BindGenericBindings(batchBindings.data(), batchTransforms.data(), batchBindings.size(), batch.data(), batchTypes.data());
    // By the expectations this is 74: eight floats for each of eight arms, two camera fields and
    // eight references.
    EXPECT_EQ(batchBound, static_cast<size_t>(std::count_if(singleTypes.begin(), singleTypes.end(), [](const TypeRecord* type) { return type != nullptr; })));
    for (size_t i = 0; i < batch.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "batch entry " << i);
        EXPECT_EQ(batchTypes[i], singleTypes[i]);
        EXPECT_EQ(batch[i].targetWord, singleResults[i].targetWord);
        EXPECT_EQ(batch[i].valueKind, singleResults[i].valueKind);
        EXPECT_EQ(batch[i].binding, singleResults[i].binding);
        EXPECT_EQ(batch[i].targetObject, singleResults[i].targetObject);
    }

    // Values written through the bound properties read back from the objects.
    for (size_t i = 0; i < floats.size(); ++i)
    {
        const Expectation& e = m_Expected[i];
        // These kinds are on/off states that could not return a number such as 46, so they are
        // checked with 0 and 1 at the end. Skipping with continue keeps i equal to the curve's
        // index.
        if (e.target == Target::None || e.kind == kBoundGameObjectActive || e.kind == 24 || e.kind == kBoundBool)
            continue;
        // A different whole number for each curve shows up writes that land on the wrong target,
        // and an integer field can hold it exactly.
        const float value = 10.0f + static_cast<float>(i);
        AnimationBindingCache::WriteBoundFloat(floats[i], value);
        EXPECT_EQ(AnimationBindingCache::ReadBoundFloat(floats[i]), value) << i;
    }
    // Reads the script object's own fields, so a write and read that agree with each other but use
    // the wrong place would still be caught. For arm 3, speed is curve 33 and must hold 43.
    F::Bound* third = static_cast<F::Bound*>(m_Scripts[3]->GetInstance());
    EXPECT_EQ(third->speed, 10.0f + 3 * 11);
    EXPECT_EQ(third->a.inner, 11.0f + 3 * 11);
    EXPECT_EQ(third->count, 12 + 3 * 11);
    // The near clip plane is the first curve after the 88 of the arms, so its index is 88 and its
    // value 98.
    EXPECT_EQ(m_Camera->GetNear(), 10.0f + 88);
    EXPECT_EQ(swing.values[m_Bones[3 * 8 + 3]->QueryTransform()], 17.0f + 3 * 11);
    // Curve 38 is the active state of bone 25, the second bone of arm 3.
    AnimationBindingCache::WriteBoundFloat(floats[3 * 11 + 5], 0.0f);
    EXPECT_FALSE(m_Bones[3 * 8 + 1]->IsSelfActive());
    AnimationBindingCache::WriteBoundFloat(floats[3 * 11 + 4], 0.0f);
    EXPECT_FALSE(m_Scripts[3]->GetEnabled());
    AnimationBindingCache::WriteBoundFloat(floats[3 * 11 + 3], 1.0f);
    EXPECT_TRUE(third->flag);
}
}
