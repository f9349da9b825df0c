#pragma once
// Trail renderer tests: the renderer fixture with the trail class initialised, a game clock the
// test sets, a delayed call manager for self-destruction, and a recording graphics device.
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"

namespace TrailTest
{
class SetClock : public IDelayedCallClock
{
public:
    double GetFixedTime() override { return now; }
    double GetFrameTime() override { return now; }
    double GetCurTime() override { return now; }
    int32_t GetFrameCount() override { return 0; }
    double now = 0.0;
};

class TrailFixture : public RendererTest::RendererFixture
{
public:
    void SetUp() override
    {
        RendererFixture::SetUp();
        m_PreviousClock = SetDelayedCallClock(&m_Clock);
        m_PreviousDevice = SetGfxDevice(&m_Device);
        // Scheduled destruction is counted, never carried out: the fixture owns the objects.
        m_PreviousDestroy = SetDelayedDestroyFunction([](Object*) {});
        TrailRenderer::InitializeClass();
        m_Delayed = static_cast<DelayedCallManager*>(
            Object::Produce(&ClassType::DelayedCallManager, &ClassType::DelayedCallManager, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kDelayedCallManagerIndex, m_Delayed);
    }
    void TearDown() override
    {
        m_Device.EndGeometryJobFrame();
        SetGameManager(kDelayedCallManagerIndex, nullptr);
        m_Delayed->ClearAll();
        DeleteObjectInternal(m_Delayed);
        TrailRenderer::CleanupClass();
        RendererFixture::TearDown();
        SetGfxDevice(m_PreviousDevice);
        SetDelayedDestroyFunction(m_PreviousDestroy);
        SetDelayedCallClock(m_PreviousClock);
    }

    // A trail on a new active game object at `position`, with the defaults of Reset.
    TrailRenderer* MakeTrail(const Vector3f& position = Vector3f(0, 0, 0), GameObject** outObject = nullptr)
    {
        GameObject* go = MakeGameObject("trail");
        go->QueryTransform()->SetLocalPosition(position);
        TrailRenderer* trail = Make<TrailRenderer>(ClassType::TrailRenderer);
        trail->Reset();
        go->AddComponentInternal(trail);
        if (outObject != nullptr)
            *outObject = go;
        return trail;
    }
    // Moves the object and runs the renderer update (point recording, then bounds).
    void MoveTo(GameObject& go, const Vector3f& position, double time)
    {
        m_Clock.now = time;
        go.QueryTransform()->SetLocalPosition(position);
        m_Table.UpdateRendererTransforms(m_Scene);
    }

    SetClock m_Clock;
    RecordingGfxDevice m_Device;
    RecordingDynamicVBO& Chunks() { return m_Device.GetRecordingDynamicVBO(); }
    DelayedCallManager* m_Delayed = nullptr;
    IDelayedCallClock* m_PreviousClock = nullptr;
    GfxDevice* m_PreviousDevice = nullptr;
    DestroyObjectFunction m_PreviousDestroy = nullptr;
};
} // namespace TrailTest
