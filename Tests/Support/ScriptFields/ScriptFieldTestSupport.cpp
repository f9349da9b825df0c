/*
 * Sets up a scripting world for script-field tests and runs the serializer over byte vectors in
 * memory. The world's constructor installs the fixture's classes, bridge and GUI module in
 * process-wide slots and creates the handler tables; its destructor puts the saved values back.
 * The bridge's lookups search one static map from instance id to wrapper, which AddObject fills,
 * so two worlds must not live at once. The free functions then make the round trip: an instance is
 * written to bytes, its class is built into a type tree, and the tree guides both the checked read
 * and the byte-order swap.
 */
#include "Tests/Support/ScriptFields/ScriptFieldTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/Json/JsonSerialization.h"

namespace ScriptFieldTestSupport
{
namespace
{
// A wrapper with the GC handle taken on it. The world's destructor frees the handle, so the raw
// pointer must not be used after that.
struct FixtureObject
{
    ScriptingObjectPtr wrapper;
    uint32_t handle;
};
// Static because the bridge takes plain function pointers, which carry no world to look in.
std::map<int32_t, FixtureObject>& FixtureObjects()
{
    static std::map<int32_t, FixtureObject> objects;
    return objects;
}

// Searches by wrapper identity, so the cost grows with the number of objects. An unknown wrapper
// gives 0, which is why 0 is no usable id for a fixture object.
int32_t FixtureInstanceID(ScriptingObjectPtr wrapper)
{
    for (const auto& [id, object] : FixtureObjects())
    {
        if (object.wrapper == wrapper)
            return id;
    }
    return 0;
}

ScriptingObjectPtr FixtureWrapper(int32_t instanceID)
{
    // Uses find and not the index operator: a lookup of an unknown id must not insert an entry,
    // whose zero handle the world's destructor would then free.
    auto it = FixtureObjects().find(instanceID);
    return it != FixtureObjects().end() ? it->second.wrapper : nullptr;
}

// The threaded lookup answers the same objects (a test tells the paths apart by the id's sign).
ScriptingObjectPtr FixtureWrapperThreaded(int32_t instanceID)
{
    return instanceID < 0 ? nullptr : FixtureWrapper(instanceID);
}

ScriptFieldClasses FixtureClasses()
{
    namespace F = ScriptFieldFixture;
    // The bridge fill runs first and the copy is taken from its result, so a class that is not
    // replaced below keeps the bridge's value.
    FillScriptFieldClassesFromBridge();
    ScriptFieldClasses c = GetScriptFieldClasses();
    c.vector3 = mr::ClassOf<F::Vector3>();
    c.matrix4x4 = mr::ClassOf<F::Matrix4x4>();
    c.color32 = mr::ClassOf<F::Color32>();
    c.color = mr::ClassOf<F::Color>();
    c.propertyName = mr::ClassOf<F::PropertyName>();
    c.animationCurve = mr::ClassOf<F::CurveWrapper>();
    c.gradient = mr::ClassOf<F::GradientWrapper>();
    c.rectOffset = mr::ClassOf<F::RectOffsetWrapper>();
    c.serializeField = mr::ClassOf<F::SerializeField>();
    c.serializePrivateVariables = mr::ClassOf<F::SerializePrivateVariables>();
    c.iSerializationCallbackReceiver = mr::ClassOf<F::ISerializationCallbackReceiver>();
    // Both callbacks are looked up on the fixture interface, so this has to follow the assignment
    // of that interface.
    c.onBeforeSerialize = Scripting::FindMethod(c.iSerializationCallbackReceiver, "OnBeforeSerialize");
    c.onAfterDeserialize = Scripting::FindMethod(c.iSerializationCallbackReceiver, "OnAfterDeserialize");
    // A closed type is only the way to reach the open generic definition, which its instantiations
    // share: List of int32_t leads to the same definition as a List of another element.
    c.listDefinition = mirrak_class_get_generic_definition(mr::ClassOf<F::List<int32_t>>());
    c.dictionaryDefinition = mirrak_class_get_generic_definition(mr::ClassOf<F::Dictionary<int32_t, int32_t>>());
    return c;
}

std::vector<std::string> WorldAssemblies()
{
    std::vector<std::string> assemblies = ScriptingTestHarness::DefaultAssemblies();
    assemblies.push_back(ScriptFieldFixture::kAssembly);
    return assemblies;
}
} // namespace

ScriptFieldWorld::ScriptFieldWorld(bool withIMGUI)
{
    // Comes first, since the fixture classes can be resolved only once their assembly is loaded.
    m_World = std::make_unique<ScriptingTestHarness::ScriptingWorld>(WorldAssemblies());
    m_Log = std::make_unique<ScriptingTestHarness::LogEntryCapture>();
    m_SavedClasses = SetScriptFieldClasses(FixtureClasses());
    // Starts from the default bridge, so only the four id and wrapper lookups are redirected.
    ScriptFieldBridge bridge = GetDefaultScriptFieldBridge();
    bridge.getInstanceIDFromWrapper = &FixtureInstanceID;
    bridge.getWrapperForInstanceID = &FixtureWrapper;
    bridge.getWrapperForInstanceIDThreaded = &FixtureWrapperThreaded;
    bridge.getLiveWrapperForInstanceID = &FixtureWrapper;
    m_SavedBridge = SetScriptFieldBridge(bridge);
    m_SavedIMGUI = GetIIMGUI();
    // Installs the address of a member, so the destructor must put the old module back before this
    // object is gone. Without withIMGUI the slot is null, even if a module was there before.
    SetIIMGUI(withIMGUI ? &m_IMGUI : nullptr);
    // Made after the classes, bridge and GUI module are in place, and destroyed before they are
    // restored.
    CreateScriptFieldHandlerTables();
    // The worlds build the native kinds' sets; a JSON world adds its builder and tables itself.
    m_JsonBuilderWasRegistered = UnregisterScriptFieldCommandBuilder(&AddJsonScriptFieldCommandLists);
    ScriptFieldFixture::CallLog().clear();
    ScriptFieldFixture::g_Throw = false;
}

void ScriptFieldWorld::ForgetRecords()
{
    m_Log->Clear();
    ScriptFieldFixture::CallLog().clear();
}

ScriptFieldWorld::~ScriptFieldWorld()
{
    ScriptFieldFixture::g_Throw = false;
    // The handles belong to the runtime, so they are freed while m_World still lives.
    for (const auto& [id, object] : FixtureObjects())
        mirrak_gchandle_free(object.handle);
    // The map outlives the world; entries left here would answer the next world's lookups with
    // dead wrappers.
    FixtureObjects().clear();
    DestroyScriptFieldHandlerTables();
    if (m_JsonBuilderWasRegistered)
        RegisterScriptFieldCommandBuilder(&AddJsonScriptFieldCommandLists);
    SetIIMGUI(m_SavedIMGUI);
    SetScriptFieldBridge(m_SavedBridge);
    SetScriptFieldClasses(m_SavedClasses);
    m_Log.reset();
    m_World.reset();
}

ScriptingObjectPtr ScriptFieldWorld::AddObject(int32_t instanceID, ScriptingClassPtr klass)
{
    ScriptingObjectPtr wrapper = Scripting::NewObject(klass);
    // Use a fresh id for each object, as the map holds one handle per id.
    FixtureObjects()[instanceID] = FixtureObject{wrapper, mirrak_gchandle_new(static_cast<MirrakObject*>(wrapper), false)};
    return wrapper;
}

ScriptFieldCommandList BuildList(ScriptingClassPtr klass, uint8_t kind, bool referencesOnly)
{
    ScriptFieldCommandList list;
    bool warning = false;
    BuildScriptFieldCommandList(klass, ScriptFieldCommandKey{kind, static_cast<uint8_t>(referencesOnly ? 1 : 0)}, list, warning);
    return list;
}

std::vector<std::string> CommandNames(const ScriptFieldCommandList& list)
{
    std::vector<std::string> names;
    for (const ScriptFieldCommand& command : list.commands)
    {
        // The callback flags are tested before the name, so a callback command is listed by its
        // marker whatever its name.
        if (command.descriptor.isBeforeSerialize)
            names.push_back("+before");
        else if (command.descriptor.isAfterDeserialize)
            names.push_back("+after");
        else
            names.push_back(command.descriptor.name != nullptr ? command.descriptor.name : "?");
    }
    return names;
}

std::vector<uint8_t> WriteFields(ScriptingObjectPtr instance, uint32_t flags)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(memory, flags);
    TransferScriptFieldsWithKey(&transfer, ScriptFieldCommandKey{kScriptFieldBinaryWrite, 0}, instance, Scripting::GetObjectClass(instance), nullptr);
    // Finishes the write before the length and the blocks are taken from the cache.
    transfer.CompleteWriting();
    std::vector<uint8_t> out(memory.GetFileLength());
    MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
    // An instance without stored fields gives an empty vector, and the read is skipped.
    if (!out.empty())
        reader.DirectRead(out.data(), 0, out.size());
    return out;
}

TypeTree BuildTree(ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    TypeTree tree;
    // The native object's region comes first, as for a script component; script offsets carry bit 31.
    static char s_NativeObject[16];
    TypeTreeBuildTransfer transfer(tree, 0, s_NativeObject, sizeof(s_NativeObject));
    // Without an instance there is no memory to measure offsets against, so the tree is built from
    // the class alone.
    if (instance != nullptr)
        transfer.SetScriptingRegion(instance, static_cast<int>(Scripting::GetClassInstanceSize(klass)));
    transfer.BeginTransfer("Base", Scripting::GetClassName(klass), nullptr, kNoTransferMetaFlags);
    TransferScriptFieldsWithKey(&transfer, ScriptFieldCommandKey{kScriptFieldTypeTreeBuild, 0}, instance, klass, cache);
    transfer.EndTransfer();
    return tree;
}

size_t CheckedReadFields(const TypeTree& tree, const std::vector<uint8_t>& bytes, ScriptingObjectPtr instance, uint32_t flags,
    const AllowNameConversions* aliases, MonoScriptCache* cache)
{
    std::vector<uint8_t> copy(bytes);
    // Adds 16 zero bytes of slack behind the data. The reader is still told the true length: 20
    // stored bytes make a 36-byte block with a length of 20.
    copy.resize(copy.size() + 16);
    uint8_t* block = copy.data();
    MemoryCacherReadBlocks cacher(&block, bytes.size(), copy.size());
    TypeTreeCheckedReadTransfer transfer;
    transfer.Init(tree.Root(), 0, bytes.size(), flags).InitRead(cacher, 0, bytes.size());
    transfer.SetAllowNameConversions(aliases);
    ScriptingClassPtr klass = Scripting::GetObjectClass(instance);
    transfer.BeginTransfer("Base", Scripting::GetClassName(klass), nullptr, true);
    TransferScriptFieldsWithKey(&transfer, ScriptFieldCommandKey{kScriptFieldTypeTreeCheckedRead, 0}, instance, klass, cache);
    transfer.EndTransfer();
    return transfer.GetCache().End();
}

namespace
{
// Swaps every number of the stored data in place, walking the tree as the reader does.
void SwapStoredNode(const TypeTreeCursor& node, std::vector<uint8_t>& bytes, size_t& at)
{
    const TypeTreeNode& record = node.GetNode();
    auto swapAt = [&](size_t size) {
        // Past the end nothing is reversed, but the position still moves on, so truncated data is
        // walked without touching memory outside the vector.
        if (at + size <= bytes.size())
            std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    };
    if (record.m_IsArray != 0)
    {
        int32_t count = 0;
        // The count is read before its own bytes are reversed: 03 00 00 00 gives 3 on a
        // little-endian host and is then stored as 00 00 00 03. A zero or negative count visits no
        // element.
        if (at + 4 <= bytes.size())
            std::memcpy(&count, bytes.data() + at, 4);
        swapAt(4);
        // An array node's first child is its size and the second its element type; that one node
        // is walked again for each element.
        const TypeTreeCursor element = node.Children().Next();
        for (int32_t i = 0; i < count && !element.IsNull(); ++i)
            SwapStoredNode(element, bytes, at);
    }
    else if (node.Children().IsNull())
    {
        const size_t size = static_cast<size_t>(record.m_ByteSize);
        // Bytes and the four bytes of an 8-bit colour keep their order.
        if (size == 2 || size == 8 || (size == 4 && std::strcmp(node.Name(), "rgba") != 0))
            swapAt(size);
        else
            at += size;
    }
    else
    {
        for (TypeTreeCursor child = node.Children(); !child.IsNull(); child = child.Next())
            SwapStoredNode(child, bytes, at);
    }
    // Rounds up to the next multiple of four, so 5 becomes 8 and 8 stays 8. The position counts
    // from the start of the vector, so the data must begin with the tree's root.
    if ((record.m_MetaFlag & kMetaAlignAfter) != 0)
        at = (at + 3) & ~static_cast<size_t>(3);
}
} // namespace

std::vector<uint8_t> SwapStoredBytes(const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    // Works on a copy, so a test can read both byte orders from one write.
    std::vector<uint8_t> swapped(bytes);
    size_t at = 0;
    SwapStoredNode(tree.Root(), swapped, at);
    return swapped;
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    // Room for a space, two digits and the terminator.
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::snprintf(digits, sizeof(digits), i == 0 ? "%02X" : " %02X", bytes[i]);
        out += digits;
    }
    return out;
}

std::vector<uint8_t> Bytes(const std::string& hex)
{
    std::vector<uint8_t> out;
    std::istringstream in(hex);
    std::string token;
    // Tokens are split at white space and read as hexadecimal, so "07 00" gives two bytes. A token
    // that is not a number makes stoul throw, and a larger value keeps its low byte.
    while (in >> token)
        out.push_back(static_cast<uint8_t>(std::stoul(token, nullptr, 16)));
    return out;
}
} // namespace ScriptFieldTestSupport
