// Reference remapping of script fields with a recording functor: the reference-only command list,
// ids in field order with the meta flags in force, write-back on and off, live-only resolution
// when not writing back, and the callbacks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Tests/Support/ScriptFields/ScriptFieldTestSupport.h"

namespace ScriptFieldRemapTests
{
namespace F = ScriptFieldFixture;
using namespace ScriptFieldTestSupport;

// Stands in for the id generator during a remap. It notes each id it is asked about with the meta
// flags in force, then replies from a fixed table. With an empty table it hands every id back
// unchanged, so a test can look at the visit order alone.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    std::vector<std::pair<int32_t, uint32_t>> seen;
    // Maps an incoming id to the id to hand back. An id that isn't in the table comes back as it
    // was, and a value of 0 turns the reference into null, as {12, 0} does below.
    std::map<int32_t, int32_t> answers;
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags metaFlags) override
    {
        // Recorded before the lookup, so the list holds the ids found in the fields and never the
        // replacements.
        seen.emplace_back(instanceID, static_cast<uint32_t>(metaFlags));
        const auto it = answers.find(instanceID);
        return it != answers.end() ? it->second : instanceID;
    }
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const auto& entry : seen)
            ids.push_back(entry.first);
        return ids;
    }
};

// Runs the remap entry over the instance; flags pushed on the transfer first when not 0.
void Remap(ScriptingObjectPtr instance, RecordingFunctor& functor, bool writeBack, uint32_t transferFlags = 0, uint32_t outerMetaFlags = 0)
{
    ReferenceRemapTransfer transfer(transferFlags, writeBack);
    // The functor belongs to the caller and is never cleared here. A second remap with the same
    // functor appends to what the first one recorded.
    transfer.SetGenerateIDFunctor(&functor);
    if (outerMetaFlags != 0)
        transfer.PushMetaFlag(static_cast<TransferMetaFlags>(outerMetaFlags));
    TransferScriptFields(transfer, instance, Scripting::GetObjectClass(instance), nullptr);
}

GUIStyle& StyleOf(F::StyleWrapper* wrapper)
{
    // The wrapper holds the address of its native style as a plain value. The result refers to
    // that native object, not to a copy, so writes through it are what the remap later reads. The
    // wrapper must not be null.
    return *reinterpret_cast<GUIStyle*>(wrapper->native.m_Value);
}

// One script with a distinct id in each filled reference, so the recorded ids show which field
// each one came from. Members are initialised in declaration order, so the world has to stay
// first: the script and the textures are created in it.
struct RemapFixture
{
    ScriptFieldWorld world{true};
    F::RemapScript* script = New<F::RemapScript>();
    ScriptingObjectPtr tex10 = world.AddObject(10, mr::ClassOf<F::Texture>());
    ScriptingObjectPtr tex11 = world.AddObject(11, mr::ClassOf<F::Texture>());
    ScriptingObjectPtr tex12 = world.AddObject(12, mr::ClassOf<F::Texture>());
    ScriptingObjectPtr tex13 = world.AddObject(13, mr::ClassOf<F::Texture>());
    // No field refers to this texture at the start. It is the target that the write-back test
    // remaps other ids to.
    ScriptingObjectPtr tex20 = world.AddObject(20, mr::ClassOf<F::Texture>());

    RemapFixture()
    {
        script->first = mr::Ref<F::Texture>::FromObject(static_cast<mr::Object*>(tex10));
        // Only element 0 is filled. The null element 1 is visited as id 0, right after 11.
        script->array = mr::Array<mr::Ref<F::Texture>>::New(2);
        script->array.Data()[0] = mr::Ref<F::Texture>::FromObject(static_cast<mr::Object*>(tex11));
        script->holder = mr::New<F::RefHolder>();
        script->holder->texture = mr::Ref<F::Texture>::FromObject(static_cast<mr::Object*>(tex12));
        // Element 1 stays null on purpose: the remap has to make a holder there, whose empty
        // texture then adds a 0 after 13.
        script->holders = mr::Array<mr::Ref<F::RefHolder>>::New(2);
        script->holders.Data()[0] = mr::New<F::RefHolder>();
        script->holders.Data()[0]->texture = mr::Ref<F::Texture>::FromObject(static_cast<mr::Object*>(tex13));
        script->style = mr::New<F::StyleWrapper>();
        GUIStyle& style = StyleOf(script->style.get());
        // The backgrounds get 100 to 107 and the font 200, so a swapped or skipped state shows up
        // in the recorded order.
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
            style.states[i].background = 100 + i;
        style.font = 200;
    }
};

TEST(ScriptFieldRemap, ReferenceOnlyListAndFieldOrder)
{
    RemapFixture f;
    // Plain fields have no command; nested classes with references, fixed buffers and their
    // structs have one.
    EXPECT_EQ(CommandNames(BuildList(mr::ClassOf<F::RemapScript>(), kScriptFieldReferenceRemap, true)),
        (std::vector<std::string>{"first", "array", "list", "holder", "texture", "holders", "texture", "style", "fixed", "buffers", "values", "last"}));

    RecordingFunctor functor;
    // The pushed 0x10 acts as an outer meta flag that must reach the functor with each reference.
    Remap(f.script, functor, true, 0, 0x10);
    // Null references are 0; the style's eight backgrounds, then its font; the null list has none.
    EXPECT_EQ(functor.Ids(), (std::vector<int32_t>{10, 11, 0, 12, 13, 0, 100, 101, 102, 103, 104, 105, 106, 107, 200, 0}));
    // Compared for equality, not by mask, so a field that added a flag of its own would fail too.
    for (const auto& entry : functor.seen)
        EXPECT_EQ(entry.second, 0x10u);
}

TEST(ScriptFieldRemap, WriteBackStoresAnswersAndMakesMissingContainers)
{
    RemapFixture f;
    // With these two cleared, and a list the fixture never fills, three containers are missing
    // when the remap starts.
    f.script->array = mr::Array<mr::Ref<F::Texture>>();
    f.script->style = mr::Ref<F::StyleWrapper>();
    RecordingFunctor functor;
    // Two ids move to the live object 20, and 12 goes to 0, which must empty the holder's texture.
    functor.answers = {{10, 20}, {12, 0}, {13, 20}};
    Remap(f.script, functor, true);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(f.script->first.get()), f.tex20);
    EXPECT_EQ(f.script->holder->texture.get(), nullptr);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(f.script->holders.Data()[0]->texture.get()), f.tex20);
    // The null element of the nested-class array was made on the way.
    EXPECT_NE(f.script->holders.Data()[1].get(), nullptr);
    ASSERT_NE(f.script->array.get(), nullptr);
    EXPECT_EQ(f.script->array.get_Length(), 0);
    ASSERT_NE(f.script->list.get(), nullptr);
    EXPECT_EQ(f.script->list->_size, 0);
    // A new style's nine references went to the functor.
    ASSERT_NE(f.script->style.get(), nullptr);
    // Counts in field order: first 1, holder 1, two holders 2, style 9, last 1, so 14 in all. The
    // array and the list are made empty and add nothing.
    EXPECT_EQ(functor.seen.size(), 1u + 1u + 2u + 9u + 1u);
}

TEST(ScriptFieldRemap, WithoutWriteBackIdsStayAndFieldsAreResetFromLiveObjects)
{
    RemapFixture f;
    f.script->array = mr::Array<mr::Ref<F::Texture>>();
    f.script->holder = mr::Ref<F::RefHolder>();
    RecordingFunctor functor;
    // Both ids have a different answer, so finding 10 and 100 unchanged below shows that the
    // answers were asked for but not stored.
    functor.answers = {{10, 20}, {100, 300}};
    Remap(f.script, functor, false);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(f.script->first.get()), f.tex10);
    EXPECT_EQ(StyleOf(f.script->style.get()).states[0].background, 100);
    // Missing arrays and lists stay null in this mode, while a pass with write-back makes them.
    EXPECT_EQ(f.script->array.get(), nullptr);
    EXPECT_EQ(f.script->list.get(), nullptr);
    // Nested objects are still made.
    EXPECT_NE(f.script->holder.get(), nullptr);

    // Fields are re-set from their ids among live objects only; an id with no live object
    // keeps the field as it is.
    static ScriptingObjectPtr s_Other = nullptr;
    // The lookup lambda below captures nothing, so it reaches this object through the static.
    s_Other = f.world.AddObject(99, mr::ClassOf<F::Texture>());
    // Starts from the current bridge, so only the two lookups are replaced.
    ScriptFieldBridge bridge = GetScriptFieldBridge();
    bridge.getLiveWrapperForInstanceID = [](int32_t id) -> ScriptingObjectPtr { return id == 10 ? s_Other : nullptr; };
    bridge.getWrapperForInstanceID = [](int32_t) -> ScriptingObjectPtr {
        ADD_FAILURE() << "a visiting pass must not load";
        return nullptr;
    };
    // The previous bridge is kept and put back right after the remap, so later code doesn't run
    // with these lambdas.
    const ScriptFieldBridge saved = SetScriptFieldBridge(bridge);
    Remap(f.script, functor, false);
    SetScriptFieldBridge(saved);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(f.script->first.get()), s_Other);
    // The replaced lookup knows no live object for id 13, so the field keeps its old texture
    // instead of becoming null.
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(f.script->holders.Data()[0]->texture.get()), f.tex13);
}

TEST(ScriptFieldRemap, CallbacksByWriteBackAndFlags)
{
    ScriptFieldWorld world;
    struct Case
    {
        bool writeBack;
        uint32_t flags;
        std::vector<std::string> calls;
    };
    // Turning write-back off drops only the call after deserializing, and the flag drops only the
    // call before serializing.
    const Case cases[] = {
        {true, 0, {"CallbackDerived.OnBeforeSerialize", "CallbackDerived.OnAfterDeserialize"}},
        {false, 0, {"CallbackDerived.OnBeforeSerialize"}},
        {true, kTransferNoSerializationCallbacks, {"CallbackDerived.OnAfterDeserialize"}},
    };
    for (const Case& c : cases)
    {
        auto* script = New<F::CallbackDerived>();
        // The log is shared between cases, so each one starts by emptying it.
        F::CallLog().clear();
        RecordingFunctor functor;
        Remap(script, functor, c.writeBack, c.flags);
        std::vector<std::string> rootCalls;
        for (const std::string& call : F::CallLog())
        {
            // Searching backwards from position 0 can only match at the start, which makes this a
            // prefix test. Calls logged under other class names are left out.
            if (call.rfind("CallbackDerived.", 0) == 0)
                rootCalls.push_back(call);
        }
        EXPECT_EQ(rootCalls, c.calls) << c.writeBack << " " << c.flags;
    }
}
} // namespace ScriptFieldRemapTests
