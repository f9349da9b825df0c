/*
 * Drives culls through cameras whose game objects hear the pre-cull message, and checks the order
 * of a cull's steps and the cases in which it is refused. The listeners are free functions that
 * count their calls in globals and can cull the same camera again from inside the running cull,
 * which exercises the recursion guard. The fixture resets the message counters for each test, and
 * the tests that swap a global hook or capability put the previous one back. Rendering path
 * resolution and the replacement tag are checked on cameras from the same fixture.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"

extern MessageIdentifier kPreCull;

namespace
{
int g_PreCullMessages = 0;
// When set, "OnPreCull" culls this camera again and records whether that inner cull finished.
Camera* g_CullFromPreCull = nullptr;
bool g_InnerCulled = false;

void OnPreCullForCullingTest(Object*, int, MessageData&)
{
    // Counted before the inner cull, so a message sent by that cull would show up as a second
    // count. Without the guard the inner cull would call this function again, and again, without
    // end.
    ++g_PreCullMessages;
    if (g_CullFromPreCull != nullptr)
    {
        CullResults inner;
        g_CullFromPreCull->StandaloneCull(nullptr, 0, inner);
        g_InnerCulled = inner.culled;
    }
}

// A scripting side that is present and records the cameras its static method hears, with the
// number of "OnPreCull" messages sent by then.
class PreCullScripting final : public IScriptingObjectServices, public Scripting::IScriptingInvoker
{
public:
    int64_t AcquireStrongHandle(ScriptingObjectPtr) override { return 1; }
    void ReleaseHandle(int64_t) override {}
    ScriptingObjectPtr GetHandleTarget(int64_t) override { return nullptr; }
    void SetCachedNativePointer(ScriptingObjectPtr, Object*) override {}
    bool IsScriptingManagerPresent() override { return true; }
    // An object serves as its own wrapper, so InvokeStatic can cast the argument straight back to
    // Object* and the test can compare it with the camera.
    ScriptingObjectPtr GetOrCreateWrapper(Object* object) override { return object; }
    ScriptingObjectPtr InvokeStatic(ScriptingMethodPtr method, const ScriptingObjectPtr* arguments, int count, ScriptingObjectPtr*) override
    {
        EXPECT_EQ(method, Method());
        EXPECT_EQ(count, 1);
        calls.push_back(static_cast<Object*>(arguments[0]));
        // A snapshot taken at the moment of the call: a 1 here proves that the message went out
        // before the managed event.
        messagesBefore.push_back(g_PreCullMessages);
        return nullptr;
    }
    ScriptingObjectPtr InvokeInstance(ScriptingMethodPtr, ScriptingObjectPtr, const ScriptingObjectPtr*, int, ScriptingObjectPtr*) override
    {
        return nullptr;
    }
    // Only the address is used. It acts as a method handle that is compared but not dereferenced
    // here.
    static inline const int kMethod = 0;
    static ScriptingMethodPtr Method() { return reinterpret_cast<ScriptingMethodPtr>(&kMethod); }
    std::vector<Object*> calls;
    std::vector<int> messagesBefore;
};

// A culling-group evaluation whose state callback culls the camera being culled.
bool g_CullingGroupInnerCulled = true;
int g_CullingGroupUpdates = 0;
void CullAgainFromCullingGroup(Camera& camera, const Plane*, int planeCount)
{
    ++g_CullingGroupUpdates;
    EXPECT_EQ(planeCount, 6);
    CullResults inner;
    camera.StandaloneCull(nullptr, 0, inner);
    g_CullingGroupInnerCulled = inner.culled;
}

// Cameras whose game objects carry a component that hears "OnPreCull".
class CameraCullingTest : public CameraTest::CameraFixture
{
public:
    void SetUp() override
    {
        CameraFixture::SetUp();
        // The identifier is a global, so its number is kept before this test's registry and
        // handler set the messages up anew, and TearDown puts it back.
        m_SavedPreCullID = kPreCull.messageID;
        MessageHandler& handler = GetMessageHandler();
        // The handler is shared, so earlier registrations are cleared first. Then the order
        // counts: the identifier goes into the registry, Initialize takes the registry, the
        // callback is added, and ResolveCallbacks comes last.
        handler.Cleanup();
        m_Registry.Add(&kPreCull);
        handler.Initialize(&ClassType::Object, &m_Registry);
        // The callback is tied to the MeshFilter class, so a camera raises the count only if its
        // game object carries such a component.
        handler.RegisterMessageCallback(&ClassType::MeshFilter, kPreCull, &OnPreCullForCullingTest, nullptr);
        handler.ResolveCallbacks();
        g_PreCullMessages = 0;
        g_CullFromPreCull = nullptr;
        g_InnerCulled = false;
    }
    void TearDown() override
    {
        // Cleared first, so that nothing during or after the base teardown can cull through a
        // stale camera pointer.
        g_CullFromPreCull = nullptr;
        CameraFixture::TearDown();
        kPreCull.messageID = m_SavedPreCullID;
    }
    Camera* MakeListeningCamera(const char* name, bool enabled = true)
    {
        Camera* camera = MakeCamera(name, 0.0f, Vector3f(0.0f, 0.0f, -10.0f), enabled);
        AddRecording(*camera->GetGameObject(), name);
        return camera;
    }

    int32_t m_SavedPreCullID = 0;
};
} // namespace

TEST_F(CameraCullingTest, OnPreCullGoesFirstAndDisabledCamerasNeedRequestBit0)
{
    Camera* camera = MakeListeningCamera("camera");
    CullResults results;
    camera->Cull(results, 0);
    EXPECT_EQ(g_PreCullMessages, 1);
    EXPECT_TRUE(results.culled);
    EXPECT_EQ(results.camera, camera);
    // Masks out the other bits: the lights-and-shadows bit is set, and the even-if-inactive bit
    // stays clear because the request was 0.
    EXPECT_EQ(results.cullFlags & (kCullLightsAndShadows | kCullEvenIfCameraInactive), uint32_t(kCullLightsAndShadows));
    EXPECT_FALSE(camera->IsCulling());

    // A disabled camera: the render manager's cull is refused after the message, a script
    // render's cull (request bit 0) goes on.
    Camera* disabled = MakeListeningCamera("disabled", false);
    CullResults byManager, byScript;
    disabled->Cull(byManager, 0);
    EXPECT_FALSE(byManager.culled);
    disabled->StandaloneCull(nullptr, 0, byScript);
    EXPECT_TRUE(byScript.culled);
    // One message from the first camera and two from the disabled one, whose refused cull also
    // sent its message.
    EXPECT_EQ(g_PreCullMessages, 3);
    EXPECT_FALSE(disabled->IsCulling());

    // A camera that is not valid to render is not culled and hears nothing.
    camera->SetNear(5.0f);
    // Far 1 lies in front of near 5. The same camera was culled successfully above, so validity is
    // all that has changed.
    camera->SetFar(1.0f);
    CullResults invalid;
    camera->Cull(invalid, 0);
    EXPECT_FALSE(invalid.culled);
    // Still 3: validity is checked before the message goes out, whereas the enabled check comes
    // after it.
    EXPECT_EQ(g_PreCullMessages, 3);
}

TEST_F(CameraCullingTest, CullingFromItsOwnOnPreCullIsRefused)
{
    Camera* camera = MakeListeningCamera("camera");
    g_CullFromPreCull = camera;
    CullResults outer;
    camera->Cull(outer, 0);
    // The log entry is what shows that the inner cull was attempted, since g_InnerCulled also
    // starts out false.
    EXPECT_EQ(m_Log.Count("Recursive culling with the same camera is not possible."), 1u);
    EXPECT_FALSE(g_InnerCulled) << "the inner results stay unculled";
    EXPECT_TRUE(outer.culled) << "the outer cull completes";
    EXPECT_EQ(g_PreCullMessages, 1) << "the inner cull sends nothing";
    EXPECT_FALSE(camera->IsCulling());
}

TEST_F(CameraCullingTest, RenderingPathResolution)
{
    const GraphicsCaps saved = GetGraphicsCaps();
    Camera* camera = MakeCamera("camera");
    // Paths 2 and 3 need the capability, a perspective camera and m20 = 0, and missing one of
    // these gives 1. Paths 0, 1 and even the unknown 7 come back unchanged in these rows. -1 gives
    // 1 here, before this test has installed any GraphicsSettings.
    const struct
    {
        int path;
        bool deferredCaps, orthographic;
        float m20;
        int want;
    } kCases[] = {{3, true, false, 0.0f, 3}, {3, false, false, 0.0f, 1}, {2, false, false, 0.0f, 1}, {2, true, false, 0.0f, 2},
        {2, true, true, 0.0f, 1}, {3, true, true, 0.0f, 1}, {3, true, false, 0.1f, 1}, {0, false, true, 0.1f, 0}, {1, false, true, 0.0f, 1},
        {7, false, false, 0.0f, 7}, {-1, true, false, 0.0f, 1}};
    for (const auto& c : kCases)
    {
        GetGraphicsCaps().hasDeferred = c.deferredCaps;
        GetGraphicsCaps().hasPrePassRenderLoop = c.deferredCaps;
        camera->SetRenderingPath(c.path);
        camera->SetOrthographic(c.orthographic);
        // Drops the script projection of the row before, whose m20 would otherwise carry over into
        // this one.
        camera->ResetProjectionMatrix();
        if (c.m20 != 0.0f)
        {
            Matrix4x4f oblique = camera->GetProjectionMatrix();
            oblique.Get(2, 0) = c.m20;
            camera->SetProjectionMatrix(oblique);
        }
        EXPECT_EQ(camera->ResolveRenderingPath(), c.want) << c.path << " caps " << c.deferredCaps << " ortho " << c.orthographic << " m20 " << c.m20;
    }

    // -1 takes the active tier's path.
    GraphicsSettings* settings = Make<GraphicsSettings>(ClassType::GraphicsSettings);
    SetGameManager(6, settings);
    settings->m_TierSettings[GetGraphicsCaps().activeTier].renderingPath = 3;
    camera->SetRenderingPath(-1);
    camera->ResetProjectionMatrix();
    GetGraphicsCaps().hasDeferred = true;
    EXPECT_EQ(camera->ResolveRenderingPath(), 3);
    // The tier's path passes through the same checks as the camera's own: without deferred support
    // its 3 also becomes 1.
    GetGraphicsCaps().hasDeferred = false;
    EXPECT_EQ(camera->ResolveRenderingPath(), 1);
    // Empties the slot so that no later test finds this test's settings object.
    SetGameManager(6, nullptr);
    GetGraphicsCaps() = saved;
}

TEST_F(CameraCullingTest, TheManagedPreCullEventFollowsTheMessage)
{
    Camera* camera = MakeListeningCamera("camera");
    PreCullScripting scripting;
    IScriptingObjectServices* previousServices = SetScriptingObjectServices(&scripting);
    Scripting::IScriptingInvoker* previousInvoker = Scripting::SetScriptingInvoker(&scripting);
    const ScriptingMethodPtr previousMethod = GetCoreScriptingClasses().fireOnPreCull;
    GetCoreScriptingClasses().fireOnPreCull = PreCullScripting::Method();
    CullResults results;
    camera->Cull(results, 0);
    // The hooks go back right after the cull and before scripting leaves scope, since the globals
    // would otherwise point at a dead local.
    GetCoreScriptingClasses().fireOnPreCull = previousMethod;
    Scripting::SetScriptingInvoker(previousInvoker);
    SetScriptingObjectServices(previousServices);
    EXPECT_TRUE(results.culled);
    EXPECT_EQ(scripting.calls, (std::vector<Object*>{camera}));
    EXPECT_EQ(scripting.messagesBefore, (std::vector<int>{1}));
}

TEST_F(CameraCullingTest, ACullingGroupCallbackCannotCullItsCameraAgain)
{
    Camera* camera = MakeListeningCamera("camera");
    const CullingGroupCameraUpdate previous = SetCullingGroupCameraUpdate(&CullAgainFromCullingGroup);
    g_CullingGroupUpdates = 0;
    // Starts as true, so only a callback that ran and got unculled results can turn it false.
    g_CullingGroupInnerCulled = true;
    CullResults outer;
    camera->Cull(outer, 0);
    SetCullingGroupCameraUpdate(previous);
    EXPECT_EQ(g_CullingGroupUpdates, 1);
    EXPECT_EQ(m_Log.Count("Recursive culling with the same camera is not possible."), 1u);
    EXPECT_FALSE(g_CullingGroupInnerCulled) << "the inner results stay unculled";
    EXPECT_TRUE(outer.culled) << "the outer cull completes";
    EXPECT_FALSE(camera->IsCulling());
}

TEST_F(CameraCullingTest, AScriptRenderNamesItsReplacementTag)
{
    Camera* camera = MakeListeningCamera("camera");
    // Culling only carries the shader on; it never looks into it.
    alignas(16) static char shaderStandIn[64];
    // No Shader object is built in the buffer. It only supplies a non-null, aligned address that
    // the results can be compared with.
    Shader* shader = reinterpret_cast<Shader*>(shaderStandIn);
    CullResults named, withoutShader;
    camera->StandaloneCull(shader, "RenderType", named);
    EXPECT_EQ(named.replacementShader, shader);
    EXPECT_EQ(named.replacementTag, GetShaderTagID("RenderType"));
    camera->StandaloneCull(nullptr, "RenderType", withoutShader);
    EXPECT_EQ(withoutShader.replacementShader, nullptr);
    // The tag name counts only together with a shader: the same name as above leaves the tag at 0.
    EXPECT_EQ(withoutShader.replacementTag, 0);
}
