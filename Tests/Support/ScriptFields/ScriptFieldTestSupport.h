// Shared by the script-field serializer's tests and benchmarks: a script manager with the fixture
// assembly, the serializer's classes pointed at the fixture's stand-ins, a bridge whose engine
// objects are fixture wrappers under chosen instance ids, and byte helpers. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Interfaces/IIMGUI.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldAccessors.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldBridge.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldClasses.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldCommands.h"
#include "Runtime/Serialize/ScriptFieldTransfers.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldEntryPoints.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldHandlerTable.h"
#include "Tests/Support/Managed/ScriptFieldFixture/ScriptFieldFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace ScriptFieldTestSupport
{
// A GUI module whose style class is the fixture's.
class FixtureIMGUI : public IIMGUI
{
public:
    ScriptingClassPtr GetGUIStyleClass() override { return mr::ClassOf<ScriptFieldFixture::StyleWrapper>(); }
};

// The world of one test: fixture classes and bridge installed, tables made; all restored after.
class ScriptFieldWorld
{
public:
    explicit ScriptFieldWorld(bool withIMGUI = false);
    ~ScriptFieldWorld();
    ScriptFieldWorld(const ScriptFieldWorld&) = delete;
    ScriptFieldWorld& operator=(const ScriptFieldWorld&) = delete;

    // A wrapper of the class that the bridge answers for the instance id (kept alive while the
    // world lives).
    ScriptingObjectPtr AddObject(int32_t instanceID, ScriptingClassPtr klass);
    ScriptingTestHarness::LogEntryCapture& Log() { return *m_Log; }
    // Drops the log entries and fixture calls recorded so far, for a run that keeps one world for
    // many inputs (each is otherwise kept for the world's life).
    void ForgetRecords();

private:
    std::unique_ptr<ScriptingTestHarness::ScriptingWorld> m_World;
    std::unique_ptr<ScriptingTestHarness::LogEntryCapture> m_Log;
    ScriptFieldClasses m_SavedClasses;
    ScriptFieldBridge m_SavedBridge;
    FixtureIMGUI m_IMGUI;
    IIMGUI* m_SavedIMGUI = nullptr;
    bool m_JsonBuilderWasRegistered = false;
};

template <class T>
T* New()
{
    return static_cast<T*>(Scripting::NewObjectAndConstructLogged(mr::ClassOf<T>()));
}

// The list of one kind for the class, built for the occasion.
ScriptFieldCommandList BuildList(ScriptingClassPtr klass, uint8_t kind = kScriptFieldBinaryRead, bool referencesOnly = false);
// The names of the commands in order; the callbacks as "+before" and "+after".
std::vector<std::string> CommandNames(const ScriptFieldCommandList& list);

std::vector<uint8_t> WriteFields(ScriptingObjectPtr instance, uint32_t flags = 0);
// Reads into the instance with the reader of the kind; the bytes consumed.
template <class TRead>
size_t ReadFields(const std::vector<uint8_t>& bytes, ScriptingObjectPtr instance, uint32_t flags = 0)
{
    std::vector<uint8_t> copy(bytes);
    copy.resize(copy.size() + 16);
    uint8_t* block = copy.data();
    MemoryCacherReadBlocks cacher(&block, bytes.size(), copy.size());
    TRead transfer;
    transfer.SetupRead(flags).InitRead(cacher, 0, bytes.size());
    const uint8_t kind = TRead::ConvertEndianess() ? kScriptFieldSwappedBinaryRead : kScriptFieldBinaryRead;
    TransferScriptFieldsWithKey(&transfer, ScriptFieldCommandKey{kind, 0}, instance, Scripting::GetObjectClass(instance), nullptr);
    return transfer.GetCache().GetPosition();
}

// The type tree of the class's script fields under a root "Base" of the class's name (offsets
// recorded in the instance when there is one).
TypeTree BuildTree(ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache = nullptr);
// Reads stored bytes with their tree into the instance through the checked reader; the position
// the reader reached.
size_t CheckedReadFields(const TypeTree& tree, const std::vector<uint8_t>& bytes, ScriptingObjectPtr instance, uint32_t flags = 0,
    const AllowNameConversions* aliases = nullptr, MonoScriptCache* cache = nullptr);
// The same data in the other byte order.
std::vector<uint8_t> SwapStoredBytes(const TypeTree& tree, const std::vector<uint8_t>& bytes);

// "07 00 00 00" and back.
std::string Hex(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Bytes(const std::string& hex);
} // namespace ScriptFieldTestSupport
