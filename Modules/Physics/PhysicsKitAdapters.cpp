#include "Modules/Physics/PhysicsKitAdapters.h"

#include <cstdio>
#include <thread>

#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

MessageIdentifier kControllerColliderHit("OnControllerColliderHit", MessageIdentifier::kSendToScripts, nullptr, "ControllerColliderHit");

namespace PhysicsKitAdaptersDetail
{
ErrorStream g_ErrorStream;
PhysicsKitAllocator g_Allocator;
PhysicsKitJobDispatcher g_JobDispatcher;
PhysicsKit::ControllerManager* g_ControllerManager = nullptr;

void RunKitTask(void* userData)
{
    PhysicsKit::BaseTask& task = *static_cast<PhysicsKit::BaseTask*>(userData);
    task.run();
    task.release();
}

// The component behind a controller, through its user object.
GameObject* GameObjectOfController(const PhysicsKit::Controller& controller)
{
    Component* component = static_cast<Component*>(controller.getUserData());
    return component != nullptr ? component->GetGameObject() : nullptr;
}

// The query filter data of the first shape of a controller's actor; false without one.
bool FirstShapeQueryData(const PhysicsKit::Controller& controller, PhysicsKit::FilterData& data)
{
    PhysicsKit::RigidDynamic* actor = controller.getActor();
    PhysicsKit::Shape* shape = nullptr;
    if (actor == nullptr || actor->getShapes(&shape, 1) != 1)
        return false;
    data = shape->getQueryFilterData();
    return true;
}
} // namespace PhysicsKitAdaptersDetail

ErrorStream& GetPhysicsErrorStream()
{
    return PhysicsKitAdaptersDetail::g_ErrorStream;
}

PhysicsKitAllocator& GetPhysicsKitAllocator()
{
    return PhysicsKitAdaptersDetail::g_Allocator;
}

PhysicsKitJobDispatcher& GetPhysicsKitJobDispatcher()
{
    return PhysicsKitAdaptersDetail::g_JobDispatcher;
}

void ErrorStream::reportError(PhysicsKit::ErrorCode code, const char* message, const char* file, int line)
{
    if (code == PhysicsKit::kErrorDebugWarning || code == PhysicsKit::kErrorPerformanceWarning)
        return;
    if (IsPhysicsInitialized())
    {
        const PhysicsManager* manager = GetPhysicsManagerIfExists();
        if (manager != nullptr && !manager->GetKitErrorReporting())
            return;
    }
    char text[kPhysicsKitMessageBufferSize];
    std::snprintf(text, sizeof(text), "[Physics.Kit] %s", message != nullptr ? message : "");
    text[sizeof(text) - 1] = '\0';
    if (code == PhysicsKit::kErrorDebugInfo)
        ReportLogMessage(text, 0, file, line, kLogModeLog, 0, 0, nullptr);
    ReportLogMessage(text, 0, file, line, kLogModeError, 0, 0, nullptr);
}

void* PhysicsKitAllocator::allocate(size_t size, const char*, const char*, int)
{
    return AllocateMemory(size, 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__);
}

void PhysicsKitAllocator::deallocate(void* pointer)
{
    FreeMemory(pointer, kMemPhysics);
}

void PhysicsKitJobDispatcher::submitTask(PhysicsKit::BaseTask& task)
{
    JobFence fence;
    ScheduleJob(fence, &PhysicsKitAdaptersDetail::RunKitTask, &task, kJobScheduleReleaseNow);
    ClearFenceWithoutSync(fence);
}

uint32_t PhysicsKitJobDispatcher::getWorkerCount() const
{
    return static_cast<uint32_t>(GetJobQueueThreadCount()) + 1;
}

void CompletionTask::Init(PhysicsKit::Scene& scene)
{
    m_TaskManager = scene.getTaskManager();
    m_RefCount.store(1, std::memory_order_release);
    m_Continuation = nullptr;
    m_Scene = &scene;
    m_Done.store(false, std::memory_order_release);
}

void CompletionTask::run()
{
    m_Done.store(true, std::memory_order_release);
}

void CompletionTask::addReference()
{
    if (m_TaskManager != nullptr)
        m_TaskManager->addReference(*this);
}

void CompletionTask::removeReference()
{
    if (m_TaskManager != nullptr)
        m_TaskManager->decrReference(*this);
}

int32_t CompletionTask::getReference() const
{
    return m_RefCount.load(std::memory_order_acquire);
}

void CompletionTask::release()
{
    LightCpuTask::release();
}

bool CompletionTask::WaitForCompletion()
{
    while (!IsDone())
    {
        JobQueue* queue = GetJobQueue();
        if (queue == nullptr || !queue->ExecuteOneJob())
            std::this_thread::yield();
    }
    return true;
}

bool ControllerFilterCallback::filter(const PhysicsKit::Controller& a, const PhysicsKit::Controller& b)
{
    using namespace PhysicsKitAdaptersDetail;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    GameObject* goA = GameObjectOfController(a);
    GameObject* goB = GameObjectOfController(b);
    if (manager != nullptr && goA != nullptr && goB != nullptr)
    {
        const uint32_t row = manager->GetLayerCollisionMask(static_cast<int>(goA->GetLayer()));
        if ((row & (1u << (goB->GetLayer() & 31u))) == 0)
            return false;
    }
    PhysicsKit::FilterData dataA, dataB;
    if (!FirstShapeQueryData(a, dataA) || !FirstShapeQueryData(b, dataB))
        return true;
    if (manager != nullptr && manager->GetIgnoreLayerCollision(static_cast<int>(dataA.word0 & 0xFFu), static_cast<int>(dataB.word0 & 0xFFu)))
        return false;
    const Collider* colliderA = Collider::FromFilterData(dataA);
    const Collider* colliderB = Collider::FromFilterData(dataB);
    return !(colliderA != nullptr && colliderB != nullptr && colliderA->IsIgnoring(*colliderB));
}

namespace
{
bool HandlesControllerHit(const PhysicsKit::Controller* controller)
{
    GameObject* go = controller != nullptr ? PhysicsKitAdaptersDetail::GameObjectOfController(*controller) : nullptr;
    return go != nullptr && go->WillHandleMessage(kControllerColliderHit);
}

ControllerHitReport::Hit MakeHit(const PhysicsKit::ControllerHit& hit, void* other)
{
    ControllerHitReport::Hit record;
    record.other = other;
    record.point = Vector3f(static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y), static_cast<float>(hit.worldPos.z));
    record.normal = Vector3f(hit.worldNormal.x, hit.worldNormal.y, hit.worldNormal.z);
    record.motionDirection = Vector3f(hit.dir.x, hit.dir.y, hit.dir.z);
    record.motionLength = hit.length;
    return record;
}
} // namespace

void ControllerHitReport::onShapeHit(const PhysicsKit::ControllerShapeHit& hit)
{
    if (HandlesControllerHit(hit.controller))
        m_Hits.push_back(MakeHit(hit, hit.shape != nullptr ? hit.shape->userData : nullptr));
}

void ControllerHitReport::onControllerHit(const PhysicsKit::ControllersHit& hit)
{
    if (HandlesControllerHit(hit.controller))
        m_Hits.push_back(MakeHit(hit, hit.other != nullptr ? hit.other->getUserData() : nullptr));
}

void CreateControllerManager(PhysicsKit::Scene& scene)
{
    ReleaseControllerManager();
    PhysicsKitAdaptersDetail::g_ControllerManager = PhysicsKit::ControllerManager::create(scene);
}

void RecreateControllerManager(PhysicsKit::Scene& scene)
{
    CreateControllerManager(scene);
}

void ReleaseControllerManager()
{
    if (PhysicsKitAdaptersDetail::g_ControllerManager != nullptr)
        PhysicsKitAdaptersDetail::g_ControllerManager->release();
    PhysicsKitAdaptersDetail::g_ControllerManager = nullptr;
}

PhysicsKit::ControllerManager* GetControllerManager()
{
    return PhysicsKitAdaptersDetail::g_ControllerManager;
}
