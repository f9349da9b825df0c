// Reads arbitrary stored trees and bytes as the stored fields of a script through the
// type-tree-checked reader. Input: a selector byte (one of the test assembly's script classes), a
// flags byte (bit 0 byte-swapped data, bit 1 no callbacks), a uint16 node count, that many 24-byte
// node records, a uint16 string-buffer size and the string buffer, then the object's bytes. A node
// count of 0 uses the class's own tree from the type-tree kind, so the bytes alone are fuzzed
// against a valid layout. One script world is started once and kept.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Fuzz/Support/TypeTreeFuzzInput.h"
#include "Tests/Support/ScriptFields/ScriptFieldTestSupport.h"

namespace
{
namespace F = ScriptFieldFixture;

ScriptingClassPtr CheckedReadFuzzClass(uint8_t selector)
{
    static const std::vector<ScriptingClassPtr> s_Classes = {
        mr::ClassOf<F::IntThenBool>(), mr::ClassOf<F::Text>(), mr::ClassOf<F::IntArray>(), mr::ClassOf<F::IntList>(),
        mr::ClassOf<F::FixedHolder>(), mr::ClassOf<F::Reference>(), mr::ClassOf<F::CurveField>(), mr::ClassOf<F::StyleField>(),
        mr::ClassOf<F::PointArray>(), mr::ClassOf<F::TextArray>(), mr::ClassOf<F::CurveArray>(), mr::ClassOf<F::ItemList>(),
        mr::ClassOf<F::Everything>(), mr::ClassOf<F::TreeShapes>(), mr::ClassOf<F::LayoutNew>(), mr::ClassOf<F::CallbackDerived>(),
    };
    return s_Classes[selector % s_Classes.size()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    // Never destroyed: the world stays for every input of the run.
    static ScriptFieldTestSupport::ScriptFieldWorld* s_World = [] {
        auto* world = new ScriptFieldTestSupport::ScriptFieldWorld(true);
        world->AddObject(1234, mr::ClassOf<F::Texture>());
        if (GetConversionRegistry().GetCount() == 0)
            RegisterStandardConversions(GetConversionRegistry());
        return world;
    }();
    typetreefuzz::Input input{data, size};
    uint8_t selector = 0;
    uint8_t flags = 0;
    uint16_t nodeCount = 0;
    // What the world recorded for the last input is dropped: kept, it grows without a bound.
    if (s_World != nullptr)
        s_World->ForgetRecords();
    if (s_World == nullptr || !input.Take(&selector, 1) || !input.Take(&flags, 1) || !input.Take(&nodeCount, 2))
        return 0;
    const ScriptingClassPtr klass = CheckedReadFuzzClass(selector);
    ScriptingObjectPtr instance = Scripting::NewObjectAndConstructLogged(klass);
    TypeTree tree(kMemTempAlloc);
    if (nodeCount == 0)
    {
        tree = ScriptFieldTestSupport::BuildTree(instance, klass);
    }
    else
    {
        if (!typetreefuzz::TakeTypeTreeRecords(input, nodeCount, tree))
            return 0;
    }
    const std::vector<uint8_t> bytes(data + input.at, data + size);
    uint32_t transferFlags = 0;
    if ((flags & 1) != 0)
        transferFlags |= kTransferSwapBytes;
    if ((flags & 2) != 0)
        transferFlags |= kTransferNoSerializationCallbacks;
    ScriptFieldTestSupport::CheckedReadFields(tree, bytes, instance, transferFlags);
    // What was read must write out again.
    ScriptFieldTestSupport::WriteFields(instance);
    return 0;
}
