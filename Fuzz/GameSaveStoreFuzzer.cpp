// Feeds arbitrary text to what saved progress from outside goes through: the data-set reader and
// the merge into a local set (the merge of incoming cloud data without its save to the
// preferences store), and the cloud's external-change message parser. Unreadable data may raise
// the store's format errors, which the store catches; nothing else may escape, and nothing may
// crash or hang; the reader of the form the store writes reads every text as the general reader
// does. The first byte picks the path (bit 0: the message parser); the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Game/Save/CloudSaveBridge.h"
#include "Game/Save/SaveStore.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
// A small local set with a record of each mode and a counter, for the incoming data to meet.
mr::Ref<Brelloq::SaveDataSet> GameSaveFuzzLocalSet()
{
    using namespace Brelloq;
    mr::Ref<SaveDataSet> set = mr::New<SaveDataSet>();
    set->records->set_Item(mr::String::FromUtf8("a"), mr::New<CloudDataRecord>(mr::String::FromUtf8("5"), mr::New<RecordMeta>(DataKind::Int, MergeMode::KeepHighest)));
    set->records->set_Item(mr::String::FromUtf8("b"), mr::New<CloudDataRecord>(mr::String::FromUtf8("x"), mr::New<RecordMeta>(DataKind::Text, MergeMode::KeepNewest)));
    set->records->set_Item(mr::String::FromUtf8("c"), mr::New<CloudDataRecord>(mr::String::FromUtf8("1"), mr::New<RecordMeta>(DataKind::Bool, MergeMode::KeepLowest)));
    mr::Ref<CounterRecord> counter = mr::New<CounterRecord>(mr::String::FromUtf8("n"));
    counter->entries->set_Item(mr::String::FromUtf8("device"), mr::New<CounterEntry>(3.0f, -1.0f));
    set->counters->set_Item(mr::String::FromUtf8("n"), counter);
    return set;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static ScriptingTestHarness::ScriptingWorld* s_World = new ScriptingTestHarness::ScriptingWorld({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "Game.dll"});
    (void)s_World;
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const mr::String text = mr::String::FromUtf8(bytes.c_str());
    if ((data[0] & 1) != 0)
    {
        Brelloq::CloudChangeReason reason = Brelloq::CloudChangeReason::ServerChange;
        mr::String value;
        Brelloq::CloudSaveBridge::ParseExternalChange(text, reason, value);
        return 0;
    }
    // The reader of the written form and the general reader (which a leading space sends a text
    // to) read every text alike: the same set, or the same failure (the empty text, a set of its
    // own, aside).
    auto readAs = [](const mr::String& input) {
        try
        {
            return Brelloq::SaveDataSet::FromText(input)->ToText().ToUtf8();
        }
        catch (const mr::MirrakExceptionWrapper&)
        {
            return std::string("failure");
        }
    };
    if (!bytes.empty() && readAs(text) != readAs(mr::String::Concat(mr::String::FromUtf8(" "), text)))
        std::abort();
    try
    {
        mr::Ref<Brelloq::SaveDataSet> incoming = Brelloq::SaveDataSet::FromText(text);
        mr::Ref<Brelloq::SaveDataSet> local = GameSaveFuzzLocalSet();
        local->Merge(incoming);
        local->ToJson()->Print(false);
        // What was merged writes a text that reads again.
        Brelloq::SaveDataSet::FromText(local->ToJson()->Print(false));
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        mr::Ref<mr::Object> failure(e.Get());
        if (!mr::As<System::FormatException>(failure) && !mr::As<System::OverflowException>(failure) &&
            !mr::As<System::ArgumentOutOfRangeException>(failure))
            std::abort();
    }
    return 0;
}
