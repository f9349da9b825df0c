// Reads arbitrary text as JSON into new objects of the test assembly's classes (every field kind,
// scalars, engine values, engine classes and references, callbacks) and writes them out again.
// The first byte picks the class; the rest is the text, with a NUL appended (an embedded NUL ends
// it). One script world with the JSON tables is started once and kept.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/Serialize/Json/JsonSerialization.h"
#include "Tests/Support/Managed/ScriptFieldFixture/JsonFieldFixture.h"
#include "Tests/Support/ScriptFields/ScriptFieldTestSupport.h"

namespace
{
namespace F = ScriptFieldFixture;

ScriptingClassPtr JsonFuzzClass(uint8_t selector)
{
    static const std::vector<ScriptingClassPtr> s_Classes = {
        mr::ClassOf<F::Everything>(), mr::ClassOf<F::JsonScalars>(), mr::ClassOf<F::JsonValues>(),
        mr::ClassOf<F::JsonObjects>(), mr::ClassOf<F::CallbackDerived>(), mr::ClassOf<F::DeepScript>(),
    };
    return s_Classes[selector % s_Classes.size()];
}

ScriptFieldTestSupport::ScriptFieldWorld* StartJsonFuzzWorld()
{
    auto* world = new ScriptFieldTestSupport::ScriptFieldWorld(true);
    world->AddObject(1234, mr::ClassOf<F::Texture>());
    world->AddObject(1236, mr::ClassOf<F::Mesh>());
    ScriptFieldClasses classes = GetScriptFieldClasses();
    classes.rect = mr::ClassOf<F::Rect>();
    classes.layerMask = mr::ClassOf<F::LayerMask>();
    SetScriptFieldClasses(classes);
    CreateScriptFieldHandlerTables();
    CreateJsonScriptFieldHandlerTables();
    return world;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    // Never destroyed: the world stays for every input of the run.
    static ScriptFieldTestSupport::ScriptFieldWorld* s_World = StartJsonFuzzWorld();
    if (size == 0 || s_World == nullptr)
        return 0;
    // What the world recorded for the last input is dropped: kept, it grows without a bound.
    s_World->ForgetRecords();
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    core::string error;
    ScriptingObjectPtr object = JsonToNewObject(text.data(), JsonFuzzClass(data[0]), error, 0);
    // What was read must write out again.
    core::string out;
    ObjectToJson(object, out, (data[0] & 0x80) != 0, 0);
    return 0;
}
