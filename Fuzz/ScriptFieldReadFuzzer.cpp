// Reads arbitrary bytes as the stored fields of a script, in the plain and the byte-swapped
// binary forms. The first byte picks one of the test assembly's script classes (scalars,
// strings, arrays, lists, fixed buffers, references, engine values, nested classes, every kind
// at once); the rest is the stored data. One script world is started once and kept.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Tests/Support/ScriptFields/ScriptFieldTestSupport.h"

namespace
{
namespace F = ScriptFieldFixture;

// The script class of the selector byte; asked only once the script world is up.
ScriptingClassPtr ScriptFieldFuzzClass(uint8_t selector)
{
    static const std::vector<ScriptingClassPtr> s_Classes = {
        mr::ClassOf<F::IntThenBool>(), mr::ClassOf<F::BoolThenLong>(), mr::ClassOf<F::Text>(),
        mr::ClassOf<F::IntArray>(), mr::ClassOf<F::IntList>(), mr::ClassOf<F::CharArray>(),
        mr::ClassOf<F::FixedHolder>(), mr::ClassOf<F::Reference>(), mr::ClassOf<F::CurveField>(),
        mr::ClassOf<F::MatrixField>(), mr::ClassOf<F::ColorField>(), mr::ClassOf<F::StyleField>(),
        mr::ClassOf<F::CharField>(), mr::ClassOf<F::ShortArray>(), mr::ClassOf<F::Scalars200>(),
        mr::ClassOf<F::Everything>(), mr::ClassOf<F::DeepScript>(), mr::ClassOf<F::EnumScript>(),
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
        return world;
    }();
    if (size == 0 || s_World == nullptr)
        return 0;
    // What the world recorded for the last input is dropped: kept, it grows without a bound.
    s_World->ForgetRecords();
    const ScriptingClassPtr klass = ScriptFieldFuzzClass(data[0]);
    const std::vector<uint8_t> stored(data + 1, data + size);
    ScriptingObjectPtr plain = Scripting::NewObjectAndConstructLogged(klass);
    ScriptFieldTestSupport::ReadFields<BinaryReadTransfer>(stored, plain);
    ScriptingObjectPtr swapped = Scripting::NewObjectAndConstructLogged(klass);
    ScriptFieldTestSupport::ReadFields<SwappedBinaryReadTransfer>(stored, swapped);
    // What was read must write out again.
    ScriptFieldTestSupport::WriteFields(plain);
    return 0;
}
