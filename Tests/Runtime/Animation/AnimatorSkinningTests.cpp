// The animator skinning output: raw global matrices, matrices relative to the root bone times
// the bind poses, the root's scale, zero bones, the missing pose and misaligned output errors, the
// mesh data's release and bone maps past the skeleton.
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Tests/Runtime/Animation/AnimatorTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/HumanoidRigSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
using namespace quorrel;
using humanoid_test::AxisAngle;

/// A three-node chain pose (root, child, grandchild) as global matrices.
struct GlobalPose
{
    // The skeleton and its three poses are allocated here, so `matrices` is usable as long as the
    // GlobalPose object lives. A test has to keep the object in scope until its last
    // ComputeSkinMatrices.
    memory::ChainedAllocator arena{kMemAnimation, 1 << 14};
    SkeletonMatrixPose* matrices = nullptr;

    explicit GlobalPose(const xform& root)
    {
        Skeleton* skeleton = CreateSkeleton(3, 0, arena);
        // The parent ids come out as -1, 0 and 1: node 0 is the root and the other two nodes each
        // hang on the one before.
        for (int i = 0; i < 3; ++i)
            skeleton->m_Node[i].m_ParentId = i - 1;
        SkeletonPose* local = CreateSkeletonPose(*skeleton, arena);
        SkeletonPose* global = CreateSkeletonPose(*skeleton, arena);
        local->m_X[0] = root;
        // The child and the grandchild turn about different axes and move along different ones, so
        // a chain multiplied in the wrong order gives other matrices.
        local->m_X[1].t = float3{1.0f, 0.0f, 0.0f, 0.0f};
        local->m_X[1].q = AxisAngle(0, 0, 1, 0.5f);
        local->m_X[2].t = float3{0.0f, 2.0f, 0.0f, 0.0f};
        local->m_X[2].q = AxisAngle(1, 0, 0, -0.3f);
        ComputeGlobalPose(*skeleton, *local, *global);
        matrices = CreateSkeletonMatrixPose(*skeleton, arena);
        PoseToMatrixPose(*global, *matrices);
    }
    /// Node i's matrix with the affine w lanes.
    Matrix4x4f Node(int i) const
    {
        Matrix4x4f m;
        std::memcpy(m.m_Data, &matrices->m_X[i], sizeof m.m_Data);
        // Elements 3, 7, 11 and 15 are the w lanes of the three axes and the translation. They are
        // overwritten with 0, 0, 0, 1 because NearMatrix compares all sixteen elements, whatever
        // the pose holds there.
        m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
        m.m_Data[15] = 1.0f;
        return m;
    }
};

::testing::AssertionResult NearMatrix(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = 1e-5f)
{
    // Written as a negated `<=` so that a NaN difference fails as well; `>` would let it pass. A
    // tolerance of 0 asks for equal values.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m_Data[i] << " vs " << b.m_Data[i];
    return ::testing::AssertionSuccess();
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

class AnimatorSkinningTest : public animator_test::AnimatorTest
{
protected:
    Animator& NewAnimator() { return AddAnimator(Rig("Body", {}), nullptr); }

    // Fields not set here, such as meshData, renderer and releaseAfterUse, keep their
    // value-initialised state until a test fills them in. The request holds the caller's pointers,
    // so `bones` and `output` must outlive the call that uses it.
    SkinningRequest Request(Animator& animator, const uint16_t* bones, int count, Matrix4x4f* output, bool raw, int rootBone = 0)
    {
        SkinningRequest request{};
        request.animator = &animator;
        request.boneIndices = bones;
        request.rootBone = rootBone;
        request.boneCount = count;
        request.rawMatrices = raw ? 1 : 0;
        request.output = output;
        return request;
    }
};

TEST_F(AnimatorSkinningTest, RawMatricesAreTheGlobalPose)
{
    xform root;
    root.t = float3{3.0f, -1.0f, 2.0f, 0.0f};
    root.q = AxisAngle(0, 1, 0, 0.8f);
    GlobalPose pose(root);
    Animator& animator = NewAnimator();
    animator.SetSkinningPose(pose.matrices);
    // The map is out of order on purpose: out[0] must be node 2, out[1] node 0 and out[2] node 1.
    // With 0, 1, 2 an output indexed by node instead of by slot would go unnoticed.
    const uint16_t bones[3] = {2, 0, 1};
    alignas(16) Matrix4x4f out[3];
    // Root bone 2 is given although the output is raw: the expected matrices are the plain global
    // ones, so the root must have no influence here.
    SkinningRequest request = Request(animator, bones, 3, out, true, 2);
    ComputeSkinMatrices(&request);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(NearMatrix(out[i], pose.Node(bones[i]), 0.0f)) << i;
}

TEST_F(AnimatorSkinningTest, MatricesAreRelativeToTheRootBoneTimesTheBindPoses)
{
    struct Case
    {
        xform root;
        const char* what;
    };
    xform moved;
    moved.t = float3{1.0f, 2.0f, 3.0f, 0.0f};
    moved.q = AxisAngle(1, 1, 0, 1.2f);
    xform scaled = moved;
    scaled.s = float3{2.0f, 2.0f, 2.0f, 0.0f};
    const Case cases[] = {{xform(), "identity root"}, {moved, "moved root"}, {scaled, "scaled root"}};
    Matrix4x4f bind[3];
    // One bind pose moves, one also turns 45 degrees about y, and one scales by a half, so the
    // place of the bind pose in the product matters.
    bind[0].SetTRS(Vector3f(0.1f, 0.2f, 0.3f), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    bind[1].SetTRS(Vector3f(-1, 0, 0), Quaternionf(0, 0.38268343f, 0, 0.92387953f), Vector3f(1, 1, 1));
    bind[2].SetTRS(Vector3f(0, 0, 0.5f), Quaternionf(0, 0, 0, 1), Vector3f(0.5f, 0.5f, 0.5f));
    for (const Case& c : cases)
    {
        GlobalPose pose(c.root);
        Animator& animator = NewAnimator();
        animator.SetSkinningPose(pose.matrices);
        SharedMeshData* mesh = ONDREL_NEW(SharedMeshData, kMemDefault)(kMemDefault);
        for (const Matrix4x4f& b : bind)
            mesh->m_BindPose.push_back(b);
        const uint16_t bones[3] = {0, 1, 2};
        alignas(16) Matrix4x4f out[3];
        SkinningRequest request = Request(animator, bones, 3, out, false, 0);
        request.meshData = mesh;
        ComputeSkinMatrices(&request);
        // The root's placement is taken out, its scale stays.
        Matrix4x4f inverseRoot;
        inverseRoot.SetTRInverse(Vector3f(c.root.t.x, c.root.t.y, c.root.t.z), Quaternionf(c.root.q.x, c.root.q.y, c.root.q.z, c.root.q.w));
        for (int i = 0; i < 3; ++i)
        {
            Matrix4x4f relative, expected;
            // Expected is inverse root times node times bind pose, in that order.
            MultiplyMatrices4x4(inverseRoot, pose.Node(i), relative);
            MultiplyMatrices4x4(relative, bind[i], expected);
            EXPECT_TRUE(NearMatrix(out[i], expected)) << c.what << " bone " << i;
        }
        if (c.root.s.x == 2.0f)
        {
            // Bone 0 is the root itself. Taking out its rotation and position leaves its scale of
            // 2, and bind pose 0 is a pure translation with 1 in element 0, so the x axis must
            // have length 2 along x.
            EXPECT_NEAR(out[0].GetAxisX().x, 2.0f * bind[0].m_Data[0], 1e-5f);
        }
        // releaseAfterUse stayed unset for this request, so the reference from the creation is
        // still the test's to drop.
        mesh->Release();
    }
}

TEST_F(AnimatorSkinningTest, ZeroBonesWriteNothingAndTheLastReleaseFreesTheMeshData)
{
    GlobalPose pose{xform()};
    Animator& animator = NewAnimator();
    animator.SetSkinningPose(pose.matrices);
    SharedMeshData* mesh = ONDREL_NEW(SharedMeshData, kMemDefault)(kMemDefault);
    // The count is now 2, one reference for each of the two requests below. The test itself keeps
    // none, so `mesh` must not be touched after the second request.
    mesh->AddRef();
    alignas(16) Matrix4x4f out[1];
    // A byte pattern no matrix write would leave behind; comparing it afterwards shows whether
    // anything was stored for zero bones.
    std::memset(out, 0x5a, sizeof out);
    const Matrix4x4f untouched = out[0];
    for (int i = 0; i < 2; ++i)
    {
        // With releaseAfterUse set, the request and its mesh reference pass to
        // ComputeSkinMatrices. That is why it is allocated under the job label, and why the loop
        // neither deletes it nor reads it afterwards.
        SkinningRequest* request = ONDREL_NEW(SkinningRequest, kMemTempJobAlloc)();
        *request = Request(animator, nullptr, 0, out, false, 0);
        request->meshData = mesh;
        request->releaseAfterUse = 1;
        ComputeSkinMatrices(request);
        if (i == 0)
        {
            EXPECT_EQ(mesh->GetRefCount(), 1);
        }
    }
    // The second request dropped the last reference (the sanitizer runs check the free).
    EXPECT_EQ(std::memcmp(&out[0], &untouched, sizeof untouched), 0);
}

TEST_F(AnimatorSkinningTest, MissingPoseAndMisalignedOutputAreContextFreeErrors)
{
    Animator& animator = NewAnimator();
    const uint16_t bones[2] = {0, 1};
    alignas(16) Matrix4x4f out[2];
    std::memset(out, 0x5a, sizeof out);
    LogCapture log;
    SkinningRequest request = Request(animator, bones, 2, out, false);
    ComputeSkinMatrices(&request);
    // No skinning pose was set and the animator has neither avatar nor controller. Two bones still
    // give a single error, reported without a context object, and both outputs become identities.
    ASSERT_EQ(log.Count("no animated pose. thread failure."), 1u);
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
    EXPECT_TRUE(NearMatrix(out[0], Identity(), 0.0f));
    EXPECT_TRUE(NearMatrix(out[1], Identity(), 0.0f));

    GlobalPose pose{xform()};
    animator.SetSkinningPose(pose.matrices);
    alignas(16) unsigned char bytes[sizeof(Matrix4x4f) * 2 + 16];
    // `bytes` starts on a 16-byte boundary, so 4 bytes further on is not one. The 16 spare bytes
    // of the buffer make room for the shift.
    Matrix4x4f* misaligned = reinterpret_cast<Matrix4x4f*>(bytes + 4);
    log.Clear();
    request = Request(animator, bones, 2, misaligned, true);
    ComputeSkinMatrices(&request);
    ASSERT_EQ(log.Count("Skin matrices must be 16-byte aligned"), 1u);
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
    Matrix4x4f written;
    // The error does not stop the write: the second matrix, one matrix size past the shifted
    // start, must still hold node 1. It is copied out as bytes because of its odd address.
    std::memcpy(&written, bytes + 4 + sizeof(Matrix4x4f), sizeof written);
    EXPECT_TRUE(NearMatrix(written, pose.Node(1), 0.0f));
}

TEST_F(AnimatorSkinningTest, BoneMapPastTheSkeletonWritesIdentitiesAndTellsTheRendererOnce)
{
    GlobalPose pose{xform()};
    Animator& animator = NewAnimator();
    animator.SetSkinningPose(pose.matrices);
    GameObject& holder = m_Harness->NewGameObject("Skin");
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(AddComponentByName(&holder, "SkinnedMeshRenderer", nullptr));
    ASSERT_NE(renderer, nullptr);
    // The pose has nodes 0 to 2. Index 1 is valid and 7 is not, yet both outputs must be
    // identities: one bad index rejects the whole map.
    const uint16_t bones[2] = {1, 7};
    alignas(16) Matrix4x4f out[2];
    LogCapture log;
    for (int i = 0; i < 3; ++i)
    {
        // Refilled in each round, so that identities left by the round before cannot satisfy the
        // checks.
        std::memset(out, 0x5a, sizeof out);
        SkinningRequest request = Request(animator, bones, 2, out, false);
        request.renderer = renderer;
        ComputeSkinMatrices(&request);
        EXPECT_TRUE(NearMatrix(out[0], Identity(), 0.0f));
        EXPECT_TRUE(NearMatrix(out[1], Identity(), 0.0f));
    }
    EXPECT_EQ(log.CountContaining("bone map"), 1u);
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(AnimatorSkinningTest, StaleMapReportsFromManyJobsGiveOneError)
{
    GlobalPose pose{xform()};
    Animator& animator = NewAnimator();
    animator.SetSkinningPose(pose.matrices);
    GameObject& holder = m_Harness->NewGameObject("Skin");
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(AddComponentByName(&holder, "SkinnedMeshRenderer", nullptr));
    ASSERT_NE(renderer, nullptr);
    const uint16_t bones[2] = {0, 9};
    LogCapture log;
    std::vector<std::thread> workers;
    // Four threads make 50 calls each, so 200 reports race for the same renderer and one may be
    // logged. The request and its output are local to a thread; animator, bone map and renderer
    // are shared.
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            alignas(16) Matrix4x4f out[2];
            for (int i = 0; i < 50; ++i)
            {
                SkinningRequest request = Request(animator, bones, 2, out, true);
                request.renderer = renderer;
                ComputeSkinMatrices(&request);
            }
        });
    // The log is read after the joins, when no worker can add to it any more.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(log.CountContaining("bone map"), 1u);
}
}
