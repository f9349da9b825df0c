// Feeds arbitrary text to the game's JSON value reader, the lenient way and the strict way, then
// prints each tree compact and indented and reads the compact print again. Outside texts (the
// preferences, the cloud) must give a defined tree or Null: no crash, no hang, no recursion past
// the reader's 101 levels, no exception out of the reader. The first byte picks the mode (bit 0:
// strict, bit 1: raw children at depth 0); the rest is the text, as UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Game/Json/JsonValue.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
// Containers along every path, the outermost counted.
int32_t GameJsonDepth(Brelloq::JsonValue* value, int32_t level)
{
    if (value == nullptr || !value->get_IsContainer() || !value->values)
        return level;
    int32_t deepest = level + 1;
    for (int32_t i = 0; i < value->values->get_Count(); ++i)
    {
        const int32_t depth = GameJsonDepth(value->values->get_Item(i).get(), level + 1);
        deepest = depth > deepest ? depth : deepest;
    }
    return deepest;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    // A script world for the reader's warnings (Debug.LogWarning), started once and kept.
    static ScriptingTestHarness::ScriptingWorld* s_World = new ScriptingTestHarness::ScriptingWorld({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "Game.dll"});
    (void)s_World;
    if (size == 0)
        return 0;
    const bool strict = (data[0] & 1) != 0;
    const int32_t maxDepth = (data[0] & 2) != 0 ? -1 : Brelloq::JsonValue::kNoDepthLimit;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    mr::String text = mr::String::FromUtf8(bytes.c_str());
    mr::Ref<Brelloq::JsonValue> value = Brelloq::JsonValue::Create(text, maxDepth, (data[0] & 4) != 0, strict);
    if (!value || GameJsonDepth(value.get(), 0) > Brelloq::JsonValue::kMaxDepth + 1)
        std::abort();
    const mr::String compact = value->Print(false);
    value->Print(true);
    value->ToTextDictionary();
    mr::Ref<Brelloq::JsonValue> again = Brelloq::JsonValue::Create(compact);
    if (!again || GameJsonDepth(again.get(), 0) > Brelloq::JsonValue::kMaxDepth + 1)
        std::abort();
    again->Print(false);
    return 0;
}
