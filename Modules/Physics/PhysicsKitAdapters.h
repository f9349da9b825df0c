// The engine's side of the physics kit's callbacks: its memory (the "Physics" label), its error
// output (the engine log), its worker threads (engine jobs), the task that marks the end of a
// step, and the character-controller manager with its filter and hit report. One static
// instance of each serves the whole process. The allocator, the error stream and the dispatcher
// are called from any thread the kit steps on; everything else runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitControllers.h"
#include "Runtime/Math/Vector3.h"

class Collider;

// Longest engine log text a kit message becomes (the prefix included, without the terminator).
constexpr int kPhysicsKitMessageBufferSize = 10240;

// Kit messages: debug and performance warnings are dropped, and so is everything while the
// physics manager's kit-error-reporting flag is off; the rest go to the log as errors, debug
// information first as a plain entry too.
class ErrorStream final : public PhysicsKit::ErrorCallback
{
public:
    void reportError(PhysicsKit::ErrorCode code, const char* message, const char* file, int line) override;
};

// Kit memory under the "Physics" label, 16-byte aligned.
class PhysicsKitAllocator final : public PhysicsKit::AllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* file, int line) override;
    void deallocate(void* pointer) override;
};

// Each kit task becomes one engine job that runs it and then releases it.
class PhysicsKitJobDispatcher final : public PhysicsKit::CpuDispatcher
{
public:
    void submitTask(PhysicsKit::BaseTask& task) override;
    // The job workers and the main thread, which helps while it waits.
    uint32_t getWorkerCount() const override;
};

// Marks the end of a step: the step's simulate call holds a reference until the step is done.
class CompletionTask final : public PhysicsKit::LightCpuTask
{
public:
    void Init(PhysicsKit::Scene& scene);
    void run() override;
    const char* getName() const override { return "Completion Task"; }
    void addReference() override;
    void removeReference() override;
    int32_t getReference() const override;
    void release() override;
    // Runs pending jobs on this thread (or yields) until the task has run; true.
    bool WaitForCompletion();
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    PhysicsKit::Scene* GetScene() const { return m_Scene; }

private:
    std::atomic<bool> m_Done{false};
    PhysicsKit::Scene* m_Scene = nullptr;
};

// Two controllers collide unless their layers or their colliders' ignore lists say otherwise.
class ControllerFilterCallback final : public PhysicsKit::ControllerFilterCallback
{
public:
    bool filter(const PhysicsKit::Controller& a, const PhysicsKit::Controller& b) override;
};

// The hits of controllers whose game objects handle "OnControllerColliderHit".
class ControllerHitReport final : public PhysicsKit::UserControllerHitReport
{
public:
    struct Hit
    {
        void* other = nullptr; // the shape's collider, or the other controller's user object
        Vector3f point;
        Vector3f normal;
        Vector3f motionDirection;
        float motionLength = 0.0f;
    };
    void onShapeHit(const PhysicsKit::ControllerShapeHit& hit) override;
    void onControllerHit(const PhysicsKit::ControllersHit& hit) override;
    void onObstacleHit(const PhysicsKit::ControllerObstacleHit&) override {}
    const std::vector<Hit>& GetHits() const { return m_Hits; }
    void ClearHits() { m_Hits.clear(); }

private:
    std::vector<Hit> m_Hits;
};

ErrorStream& GetPhysicsErrorStream();
PhysicsKitAllocator& GetPhysicsKitAllocator();
PhysicsKitJobDispatcher& GetPhysicsKitJobDispatcher();

// The controller manager of the kit scene.
void CreateControllerManager(PhysicsKit::Scene& scene);
void RecreateControllerManager(PhysicsKit::Scene& scene);
void ReleaseControllerManager();
PhysicsKit::ControllerManager* GetControllerManager();
