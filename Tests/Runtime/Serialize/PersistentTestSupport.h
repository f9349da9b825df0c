#pragma once
// Fixture classes for the serialized-file and persistent-manager tests: small objects with two
// integers and two references, bound to engine class records, and a fresh object model per test.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/IPersistentManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

/// An object reference as the class routines see it.
struct TestPPtr
{
    SInt32 instanceID = 0;
    static const char* GetTypeString() { return "PPtr<Object>"; }
    template<class T>
    void Transfer(T& transfer) { transfer.TransferPPtr(instanceID); }
};

/// Called from inside a fixture object's read (recursion tests); null for none.
extern void (*g_OnThingRead)(Object& object);
/// Every AfterLoad, as "<class id>:<instance id>".
extern std::vector<std::string> g_AfterLoads;

template<TypeRecord& Record>
class Thing : public EditorExtension
{
public:
    explicit Thing(MemLabelId label) : EditorExtension(label) {}
    const TypeRecord* GetType() const override { return &Record; }

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
        transfer.Transfer(m_Strong, "m_Strong", kMetaStrongReference | kMetaInternalField);
        transfer.Transfer(m_Weak, "m_Weak");
    }
    void Reset() override { m_WasReset = true; }
    void TransferRead(BinaryReadTransfer& transfer) override
    {
        Transfer(transfer);
        if (g_OnThingRead)
            g_OnThingRead(*this);
    }
    void TransferWrite(BinaryWriteTransfer& transfer) override { Transfer(transfer); }
    void TransferCheckedRead(TypeTreeCheckedReadTransfer& transfer) override
    {
        Transfer(transfer);
        if (g_OnThingRead)
            g_OnThingRead(*this);
    }
    void TransferGenerateTypeTree(TypeTreeBuildTransfer& transfer) override { Transfer(transfer); }
    void TransferRemapPPtr(ReferenceRemapTransfer& transfer) override { Transfer(transfer); }
    void AfterLoad(int mode) override { g_AfterLoads.push_back(std::to_string(Record.persistentTypeID) + ":" + std::to_string(GetInstanceID())); }

    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(Thing, label)(label); }

    SInt32 m_A = 0;
    SInt32 m_B = 0;
    TestPPtr m_Strong;
    TestPPtr m_Weak;
    bool m_WasReset = false;
};

using MaterialThing = Thing<ClassType::Material>;
using TextureThing = Thing<ClassType::Texture2D>;
using BehaviourThing = Thing<ClassType::MonoBehaviour>;
using GameObjectThing = Thing<ClassType::GameObject>;
using TransformThing = Thing<ClassType::Transform>;

/// The stored bytes of one fixture object: a, b, and the two references as local pairs.
inline std::vector<uint8_t> ThingBytes(const SerializedFileBuilder& builder, int32_t a, int32_t b, int32_t strongFile = 0, int64_t strongPath = 0, int32_t weakFile = 0, int64_t weakPath = 0)
{
    std::vector<uint8_t> out;
    builder.Put<int32_t>(out, a);
    builder.Put<int32_t>(out, b);
    builder.Put<int32_t>(out, strongFile);
    builder.Put<int64_t>(out, strongPath);
    builder.Put<int32_t>(out, weakFile);
    builder.Put<int64_t>(out, weakPath);
    return out;
}

/// The current layout of a fixture class, as GenerateTypeTree makes it.
TypeTree ThingTree(const TypeRecord& record);

/// Binds the fixture classes to their records and gives every test a fresh object model.
class ObjectModelFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ClassImplementation m_Saved[5];
    IPersistentManager* m_PreviousPersistent = nullptr;
};
