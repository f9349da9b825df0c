// Projector: the consistency repairs (with NaN input) as a table, the registration queue, the
// four matrices checked by mapping known points, receiver selection into the projector node, and
// the stored form with its older field names.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/SubShader.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

using namespace CameraTest;

namespace
{
// Tests the projector component by setting its fields directly, calling one method and checking
// what comes out. The fixture brings the projector class up after the camera fixture and down
// before it, and builds projectors on game objects and materials on shaders assembled in memory.
// Matrices are judged by where they send known points, and receiver selection by a node queue
// filled by hand with a current camera set. The storage test writes a projector, reads it into a
// fresh one, and then reads a version 1 layout described by a separate struct.
struct ProjectorTypeName
{
    static constexpr const char* kTypeName = "Projector";
};
using ProjectorVia = ObjectTransferVia<ProjectorTypeName>;

// NaN compares false with everything, so a plain range check would let it through. The table rows
// that use it need a replacement step of their own.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// x, y, z after the perspective divide.
Vector3f Project(const Matrix4x4f& m, const Vector3f& p)
{
    // Elements run down the columns: 12 to 14 hold the translation and 3, 7, 11 and 15 make w.
    // There is no check for a w of 0, so callers pass points in front of the projector.
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return Vector3f(x / w, y / w, z / w);
}

class ProjectorFixture : public CameraFixture
{
public:
    void SetUp() override
    {
        CameraFixture::SetUp();
        Projector::InitializeClass();
    }
    void TearDown() override
    {
        // Teardown destroys every recorded shader and material while the projector class is still
        // up.
        for (Object* object : m_Objects)
            DestroyObjectHighLevel(object, true);
        Projector::CleanupClass();
        CameraFixture::TearDown();
    }
    // With the default rotation the projector looks along +z, which the receiver test relies on
    // when it puts its boxes at z 10 and -10.
    Projector* MakeProjector(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f), const Quaternionf& rotation = Quaternionf::Identity())
    {
        GameObject* go = MakeGameObject("projector");
        go->QueryTransform()->SetPosition(position);
        go->QueryTransform()->SetRotation(rotation);
        Projector* projector = Make<Projector>(ClassType::Projector);
        // Gives the fields their defaults before the component is attached, so tests need to set
        // only what they care about.
        projector->Reset();
        go->AddComponentInternal(projector);
        return projector;
    }
    // The shader has a single sub-shader with a single normal pass, which is why the receiver test
    // expects a pass count of 1.
    Material* MakeMaterial(int queue)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault));
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* sub = ONDREL_NEW(SubShader, kMemShader)();
        sub->AddPass(ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal));
        form->AddSubShader(sub);
        shader->SetRuntimeShader(form);
        // Resolving comes last, when the pass and sub-shader are in place and the shader holds the
        // form.
        form->Resolve(shader);
        m_Objects.push_back(shader);
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetCustomRenderQueue(queue);
        m_Objects.push_back(material);
        return material;
    }
    // Teardown destroys each pointer here without a check, so a test must not destroy an entry
    // itself.
    std::vector<Object*> m_Objects;
};

TEST_F(ProjectorFixture, ConsistencyRepairs)
{
    struct Case
    {
        bool ortho;
        float nearIn, farIn, fovIn, aspectIn, sizeIn;
        float nearOut, farOut, fovOut, aspectOut, sizeOut;
    };
    // The least magnitude for field of view, aspect and size. A smaller value moves out to it and
    // keeps its sign, -1e-9 becoming -1e-8, while 0 and -0.0 both go to the positive side.
    const float kTiny = 1e-8f;
    // Near and far must be at least 0.01 apart, and far keeps its side: 5 against 5 gives 5.01,
    // but 4.995 against 5 gives 4.99. In perspective, near is raised first and far follows from
    // the result, so 0 and 0 become 0.01 and 0.02.
    const Case cases[] = {
        {true, 5.0f, 5.0f, 60.0f, 1.0f, 10.0f, 5.0f, 5.01f, 60.0f, 1.0f, 10.0f},
        {true, 5.0f, 4.995f, 60.0f, 1.0f, 10.0f, 5.0f, 4.99f, 60.0f, 1.0f, 10.0f},
        {false, 0.0f, 0.0f, 60.0f, 1.0f, 10.0f, 0.01f, 0.02f, 60.0f, 1.0f, 10.0f},
        {false, 1.0f, 50.0f, 0.0f, -0.0f, -1e-9f, 1.0f, 50.0f, kTiny, kTiny, -kTiny},
        {false, 1.0f, 50.0f, -1e-12f, 2.0f, 3.0f, 1.0f, 50.0f, -kTiny, 2.0f, 3.0f},
        // NaN takes the reset value before the rules run.
        {false, kNaN, kNaN, kNaN, kNaN, kNaN, 0.1f, 100.0f, 60.0f, 1.0f, 10.0f},
        {true, 3.0f, kNaN, 45.0f, 1.5f, kNaN, 3.0f, 100.0f, 45.0f, 1.5f, 10.0f},
    };
    // One projector serves all rows, since each row writes all six fields and nothing carries
    // over.
    Projector* p = MakeProjector();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ortho " << c.ortho << " near " << c.nearIn << " far " << c.farIn << " fov " << c.fovIn);
        p->m_Orthographic = c.ortho;
        p->m_NearClipPlane = c.nearIn;
        p->m_FarClipPlane = c.farIn;
        p->m_FieldOfView = c.fovIn;
        p->m_AspectRatio = c.aspectIn;
        p->m_OrthographicSize = c.sizeIn;
        p->CheckConsistency();
        // A NaN left in a field fails these checks too, because it equals nothing.
        EXPECT_FLOAT_EQ(p->m_NearClipPlane, c.nearOut);
        EXPECT_FLOAT_EQ(p->m_FarClipPlane, c.farOut);
        EXPECT_FLOAT_EQ(p->m_FieldOfView, c.fovOut);
        EXPECT_FLOAT_EQ(p->m_AspectRatio, c.aspectOut);
        EXPECT_FLOAT_EQ(p->m_OrthographicSize, c.sizeOut);
    }
}

TEST_F(ProjectorFixture, RegistersUnderItsMaterialsQueue)
{
    Projector* p = MakeProjector();
    // No material and a queue of 2000 both give 2501, while 3000 is kept.
    EXPECT_EQ(Projector::GetRenderQueueFor(nullptr), 2501);
    EXPECT_EQ(Projector::GetRenderQueueFor(MakeMaterial(2000)), 2501);
    EXPECT_EQ(Projector::GetRenderQueueFor(MakeMaterial(3000)), 3000);

    p->AddToManager();
    ASSERT_EQ(GetRenderManager().GetProjectors().size(), 1u);
    EXPECT_EQ(GetRenderManager().GetProjectors()[0].renderQueue, 2501);
    p->SetMaterial(MakeMaterial(1500));
    p->AddToManager();
    ASSERT_EQ(GetRenderManager().GetProjectors().size(), 1u) << "a second add replaces the first";
    // The entry carries the material's own 1500, unlike the lookup above, which answers 2501 for a
    // material at 2000.
    EXPECT_EQ(GetRenderManager().GetProjectors()[0].renderQueue, 1500);
    p->RemoveFromManager();
    EXPECT_TRUE(GetRenderManager().GetProjectors().empty());
}

TEST_F(ProjectorFixture, MatricesMapKnownPoints)
{
    // Placed at (1, 2, 3) and turned so that its axis is world +x.
    const Vector3f origin(1.0f, 2.0f, 3.0f);
    // A quarter turn about y, half-angle sine and cosine both being the root of 0.5, which takes
    // +z to +x.
    Projector* p = MakeProjector(origin, Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    // Near 1 and far 11 leave a range of 10, so the expected fractions are easy to follow.
    p->m_NearClipPlane = 1.0f;
    p->m_FarClipPlane = 11.0f;
    p->m_FieldOfView = 60.0f;
    // Points on the axis land in the middle under either projection, so both modes share the same
    // expectations.
    for (bool ortho : {false, true})
    {
        p->m_Orthographic = ortho;
        ProjectorMatrices m;
        p->CalculateMatrices(m);
        for (float d : {1.0f, 4.0f, 11.0f})
        {
            const Vector3f onAxis = origin + Vector3f(d, 0.0f, 0.0f);
            const Vector3f uv = Project(m.projector, onAxis);
            EXPECT_NEAR(uv.x, 0.5f, 1e-5f) << d;
            EXPECT_NEAR(uv.y, 0.5f, 1e-5f) << d;
            // Distance is measured from the projector itself and clip from the near plane. At 4
            // they give 4/11 and 3/10; at 11 both reach 1.
            EXPECT_NEAR(Project(m.distance, onAxis).x, d / 11.0f, 1e-5f);
            EXPECT_NEAR(Project(m.clip, onAxis).x, (d - 1.0f) / 10.0f, 1e-5f);
        }
        Plane planes[6];
        ExtractProjectionPlanes(m.culling, planes);
        // The intersection test takes boxes, so each point becomes a tiny one. The points stay
        // much further than 0.01 from the near and far planes, so the box size cannot change an
        // answer.
        auto inside = [&](const Vector3f& point) { return IntersectAABBPlanes(AABB(point, Vector3f(0.01f, 0.01f, 0.01f)), planes, 6); };
        EXPECT_TRUE(inside(origin + Vector3f(5.0f, 0.0f, 0.0f)));
        EXPECT_FALSE(inside(origin + Vector3f(-5.0f, 0.0f, 0.0f))) << "behind";
        EXPECT_FALSE(inside(origin + Vector3f(20.0f, 0.0f, 0.0f))) << "past the far plane";
        EXPECT_FALSE(inside(origin + Vector3f(0.5f, 0.0f, 0.0f))) << "before the near plane";
    }
}

TEST_F(ProjectorFixture, ReceiversIntoTheProjectorNode)
{
    Camera* camera = MakeCamera("camera");
    // AddRenderNode takes no camera argument. The current camera has to be set first, and its
    // culling mask decides the last case below.
    GetRenderManager().SetCurrentCamera(camera);
    Projector* p = MakeProjector(Vector3f(0.0f, 0.0f, 0.0f));
    // One bit per layer: this ignores layer 3, the layer of the second box.
    p->m_IgnoreLayers = 1u << 3;

    RenderNodeQueue queue(kMemTempAlloc);
    queue.Reserve(4);
    // Slots 0 to 2 hold the candidate receivers and slot 3 is left for the projector's own node.
    queue.SetSize(4);
    auto place = [&](uint32_t index, const Vector3f& centre, int layer) {
        RenderNode& node = queue.GetNode(index);
        // Leaves every field apart from the bounds and the layer at zero or null.
        std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
        node.worldBounds = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
        node.layer = layer;
    };
    place(0, Vector3f(0.0f, 0.0f, 10.0f), 0);  // inside
    place(1, Vector3f(0.0f, 0.0f, 12.0f), 3);  // inside, on an ignored layer
    place(2, Vector3f(0.0f, 0.0f, -10.0f), 0); // behind
    EXPECT_EQ(p->AddRenderNode(2501, 3, queue, queue.GetLinearBuffer()), 0) << "no material";

    p->SetMaterial(MakeMaterial(2000));
    // Asserted, because slot 3 holds a node to read only when one was added.
    ASSERT_EQ(p->AddRenderNode(2501, 3, queue, queue.GetLinearBuffer()), 1);
    const RenderNode& node = queue.GetNode(3);
    EXPECT_EQ(node.nodeKind, static_cast<uint32_t>(kRenderNodeProjector));
    // In a projector node this field holds the queue passed in, not a game object layer.
    EXPECT_EQ(node.layer, 2501);
    EXPECT_NE(node.drawCallback, nullptr);
    EXPECT_NE(node.cleanupCallback, nullptr);
    // Matches the start of the data behind the node's custom pointer. It is read through a cast,
    // so the order and types of its fields must follow that layout exactly.
    struct DataView
    {
        SharedMaterialData* material;
        ProjectorMatrices matrices;
        Shader* shader;
        int32_t subShaderIndex;
        int32_t passCount;
        uint32_t receiverCount;
        const uint32_t* receivers;
    };
    const DataView* data = static_cast<const DataView*>(node.customData);
    // Only index 0 remains: box 1 is on the ignored layer and box 2 is behind. The count is
    // asserted before the list is read.
    ASSERT_EQ(data->receiverCount, 1u);
    EXPECT_EQ(data->receivers[0], 0u);
    EXPECT_EQ(data->passCount, 1);
    // The node's data must not be read after its cleanup. Zeroing the slot then drops the old
    // callbacks and data pointer before it is used again.
    node.cleanupCallback(queue, 3);
    std::memset(static_cast<void*>(&queue.GetNode(3)), 0, sizeof(RenderNode));

    // A camera that does not see the projector's layer gets no node.
    camera->SetCullingMask(~1u);
    EXPECT_EQ(p->AddRenderNode(2501, 3, queue, queue.GetLinearBuffer()), 0);
    // The render manager is global and would otherwise keep this test's camera as current.
    GetRenderManager().SetCurrentCamera(nullptr);
}

// Version 1 data under the older field names.
struct OldStoredProjector
{
    // The same type name as the projector's, so the stored tree is read as one.
    static const char* GetTypeString() { return "Projector"; }
    template <class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        PPtr<GameObject> owner;
        t.Transfer(owner, "m_GameObject");
        // A single byte, padded by the alignment that follows so that the floats start on a
        // boundary. The flag further down is handled the same way.
        uint8_t enabled = 1;
        t.Transfer(enabled, "m_Enabled");
        t.Align();
        // Values away from the reset ones (0.1, 100, 60 and 1), so a field that was not read would
        // show.
        float nearPlane = 2.0f, farPlane = 30.0f, fov = 40.0f, aspect = 2.0f;
        t.Transfer(nearPlane, "m_NearClipPlane");
        t.Transfer(farPlane, "m_FarClipPlane");
        t.Transfer(fov, "m_FieldOfView");
        t.Transfer(aspect, "m_AspectRatio");
        bool ortho = true;
        // This name and the size's below differ from today's fields in their capitals. The reader
        // has to map them, or the values would be lost.
        t.Transfer(ortho, "m_IsOrthoGraphic");
        t.Align();
        float size = 7.0f;
        t.Transfer(size, "m_OrthoGraphicSize");
    }
};

TEST_F(ProjectorFixture, StoredFormAndOlderNames)
{
    Projector* p = MakeProjector();
    p->m_NearClipPlane = 0.5f;
    p->m_Orthographic = true;
    p->m_OrthographicSize = 4.0f;
    p->m_IgnoreLayers = 0x30u;
    ProjectorVia via{p};
    StoredObject stored = Store(via);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 2);
    EXPECT_STREQ(stored.tree.Root().FindChild("m_Material").Type(), "PPtr<Material>");
    EXPECT_STREQ(stored.tree.Root().FindChild("m_IgnoreLayers").Type(), "BitField");
    // A fresh projector, so matching values can come only from the stored bytes.
    Projector* read = MakeProjector();
    ProjectorVia readVia{read};
    CheckedRead(stored.tree, stored.bytes, readVia);
    EXPECT_EQ(read->m_NearClipPlane, 0.5f);
    EXPECT_TRUE(read->m_Orthographic);
    EXPECT_EQ(read->m_OrthographicSize, 4.0f);
    EXPECT_EQ(read->m_IgnoreLayers, 0x30u);
    // Writing the copy again must give the same bytes, which also covers the stored fields not
    // compared one by one.
    EXPECT_EQ(WriteBytes(readVia), stored.bytes);

    OldStoredProjector old;
    StoredObject oldStored = Store(old);
    Projector* upgraded = MakeProjector();
    ProjectorVia upgradedVia{upgraded};
    CheckedRead(oldStored.tree, oldStored.bytes, upgradedVia);
    EXPECT_TRUE(upgraded->m_Orthographic);
    // The reset value is 10, so 7 can come only from the older name.
    EXPECT_EQ(upgraded->m_OrthographicSize, 7.0f);
    EXPECT_EQ(upgraded->m_FieldOfView, 40.0f);
}
} // namespace
