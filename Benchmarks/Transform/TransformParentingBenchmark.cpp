// Moving a 100-transform subtree between two fathers of one hierarchy (SetParent relinks the
// order lists) against building the whole hierarchy's storage again, as a rebuild would.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
struct Setup
{
    Transform* root;
    Transform* left;
    Transform* right;
    Transform* moving;
    Setup()
    {
        // The initialisation pass makes the message registry and both change dispatches.
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        // As start-up does: the message table, the class initialisation (which registers the
        // classes' message handlers and change systems), then the resolved table.
        GetMessageHandler().Initialize(&ClassType::Object);
        GetTypeManager()->CallInitializeClassCallbacks();
        GetMessageHandler().ResolveCallbacks();
        root = Make();
        left = Make();
        right = Make();
        root->AttachChildInternal(*left);
        root->AttachChildInternal(*right);
        moving = Make();
        left->AttachChildInternal(*moving);
        // 100 transforms: the moving root, ten children with nine children each, minus one.
        for (int i = 0; i < 10; ++i)
        {
            Transform* child = Make();
            moving->AttachChildInternal(*child);
            for (int j = 0; j < (i == 9 ? 8 : 9); ++j)
            {
                Transform* leaf = Make();
                child->AttachChildInternal(*leaf);
            }
        }
        BuildTransformHierarchy(*root);
    }
    static Transform* Make()
    {
        return static_cast<Transform*>(
            Object::Produce(&ClassType::Transform, &ClassType::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    }
};

Setup& GetSetup()
{
    static Setup* setup = new Setup;
    return *setup;
}

void BM_MoveSubtree100_Engine(benchmark::State& state)
{
    Setup& s = GetSetup();
    bool toRight = true;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(s.moving->SetParent(toRight ? s.right : s.left, Transform::kLocalPositionStays));
        toRight = !toRight;
    }
    if (s.moving->CountTransformsInTree() != 100)
        state.SkipWithError("the subtree does not hold 100 transforms");
    state.counters["messages"] = GetMessageHandler().GetMessageCount();
    state.counters["hierarchySystems"] = __builtin_popcount(GetTransformHierarchyChangeDispatch()->GetRegisteredSystems());
    state.counters["beforeHandled"] = GetMessageHandler().AnyClassHandles(kBeforeTransformParentChanged.messageID);
    state.counters["afterHandled"] = GetMessageHandler().AnyClassHandles(kTransformParentChanged.messageID);
}
BENCHMARK(BM_MoveSubtree100_Engine);

void BM_MoveSubtree100_Baseline(benchmark::State& state)
{
    Setup& s = GetSetup();
    for (auto _ : state)
    {
        BuildTransformHierarchy(*s.root);
        benchmark::DoNotOptimize(s.root->GetTransformAccess().hierarchy);
    }
}
BENCHMARK(BM_MoveSubtree100_Baseline);
} // namespace
