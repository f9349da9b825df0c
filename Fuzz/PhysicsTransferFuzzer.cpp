// Reads fuzzed stored type trees and bytes into the physics manager, a box, capsule or sphere
// collider or a rigid body with the checked reader, then uses what was read as a scene would: the
// manager is loaded and steps the kit scene; the collider joins an active game object (building
// its kit shape), answers bounds and a raycast, takes part in a step, and goes away; the rigid
// body is checked as a load checks it, joins an active game object with a box, steps, is pushed,
// deactivated and activated again, and goes away. Whatever the data,
// nothing crashes and the kit is never handed numbers that are not finite. Input:
// Fuzz/Support/PhysicsTransferFuzzLayout.h.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/PhysicsTransferFuzzLayout.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Fuzz/Support/TypeTreeFuzzInput.h"
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/CapsuleCollider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SphereCollider.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Transform/Transform.h"

namespace
{
void WriteBack(Object& object)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, 0);
    object.TransferWrite(write);
    write.CompleteWriting();
}

PhysicsManager& InstalledManager()
{
    static PhysicsManager* s_Manager = [] {
        Object* object = Object::Produce(&ClassType::PhysicsManager, &ClassType::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault);
        PhysicsManager* manager = static_cast<PhysicsManager*>(object);
        manager->Reset();
        SetGameManager(PhysicsManager::kManagerIndex, manager);
        return manager;
    }();
    return *s_Manager;
}

const TypeRecord& ColliderClass(uint8_t which)
{
    switch (which)
    {
    case physicsfuzz::kBox:
        return ClassType::BoxCollider;
    case physicsfuzz::kCapsule:
        return ClassType::CapsuleCollider;
    default:
        return ClassType::SphereCollider;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        InitializeRuntime();
        InitializeEngine();
        return true;
    }();
    (void)s_Started;
    if (size < 1 || GetPhysicsScene() == nullptr)
        return 0;
    const uint8_t which = data[0] % physicsfuzz::kClassCount;
    typetreefuzz::CheckedRead read;
    if (!read.Start(data + 1, size - 1))
        return 0;
    PhysicsManager& installed = InstalledManager();

    if (which == physicsfuzz::kManager)
    {
        Object* object = Object::Produce(&ClassType::PhysicsManager, &ClassType::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault);
        object->TransferCheckedRead(read.transfer);
        read.transfer.GetCache().End();
        PhysicsManager& manager = *static_cast<PhysicsManager*>(object);
        manager.AfterLoad(0);
        for (int layer = -1; layer <= PhysicsManager::kLayerCount; ++layer)
            (void)manager.GetLayerCollisionMask(layer);
        manager.Simulate(manager.GetDefaultContactOffset());
        WriteBack(manager);
        DeleteObjectInternal(object);
        // The installed manager puts the scene's settings back.
        installed.AfterLoad(0);
        return 0;
    }

    if (which == physicsfuzz::kRigidbody)
    {
        Object* object = Object::Produce(&ClassType::Rigidbody, &ClassType::Rigidbody, 0, kMemBaseObject, kCreateObjectDefault);
        Rigidbody* body = static_cast<Rigidbody*>(object);
        body->TransferCheckedRead(read.transfer);
        read.transfer.GetCache().End();
        body->CheckConsistency();
        GameObject* go = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->AddComponentInternal(static_cast<Component*>(Object::Produce(&ClassType::Transform, &ClassType::Transform, 0, kMemBaseObject, kCreateObjectDefault)));
        go->QueryTransform()->SetPosition(Vector3f(0.0f, 2.0f, 0.0f));
        go->Activate();
        BoxCollider* box = static_cast<BoxCollider*>(Object::Produce(&ClassType::BoxCollider, &ClassType::BoxCollider, 0, kMemBaseObject, kCreateObjectDefault));
        box->Reset();
        go->AddComponentInternal(box);
        go->AddComponentInternal(body);
        installed.Simulate(0.02f);
        body->AddForce(Vector3f(1.0f, 2.0f, 3.0f), kRigidbodyAcceleration);
        body->AddForceAtPosition(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.5f, 2.0f, 0.0f), kRigidbodyImpulse);
        body->SetConstraints(body->GetConstraints());
        installed.Simulate(0.02f);
        (void)body->GetPosition();
        go->Deactivate(0);
        go->Activate();
        installed.Interpolate();
        WriteBack(*body);
        DestroyObjectHighLevel(go);
        installed.Simulate(0.02f);
        return 0;
    }

    const TypeRecord& type = ColliderClass(which);
    Object* object = Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault);
    Collider* collider = static_cast<Collider*>(object);
    collider->TransferCheckedRead(read.transfer);
    read.transfer.GetCache().End();

    GameObject* go = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    go->AddComponentInternal(static_cast<Component*>(Object::Produce(&ClassType::Transform, &ClassType::Transform, 0, kMemBaseObject, kCreateObjectDefault)));
    go->QueryTransform()->SetLocalScale(Vector3f(1.0f, -2.0f, 0.5f));
    go->Activate();
    go->AddComponentInternal(collider);
    (void)collider->GetBounds();
    PhysicsKit::RaycastHit hit;
    (void)collider->Raycast(Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), hit, 100.0f);
    go->QueryTransform()->SetLocalScale(Vector3f(3.0f, 1.0f, 1.0f));
    installed.Simulate(0.02f);
    collider->SetEnabled(!collider->GetEnabled());
    WriteBack(*collider);
    DestroyObjectHighLevel(go);
    installed.Simulate(0.02f);
    return 0;
}
