// Script fields to and from JSON (kinds 8 and 9) on the fixture classes: the writing examples,
// the reading conversions, arrays, fixed buffers, engine values, engine classes, references,
// nested classes and callbacks, a round trip of every field kind, the JSON module's tables and
// lists, and JsonUtility's arguments and exceptions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonSerialization.h"
#include "Runtime/Serialize/Json/JsonUtility.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"
#include "Tests/Support/Managed/ScriptFieldFixture/JsonFieldFixture.h"
#include "Tests/Support/ScriptFields/ScriptFieldTestSupport.h"

namespace JsonScriptFieldTests
{
namespace F = ScriptFieldFixture;
using namespace ScriptFieldTestSupport;

// A script-field world with the Rect and LayerMask stand-ins and the JSON tables.
class JsonWorld
{
public:
    // Starts from the classes in place once m_World exists and replaces just two entries, so the
    // rest of that setup stays. The previous set is kept for the destructor, and the replacements
    // go in before the handler tables are created.
    JsonWorld() : m_World(true)
    {
        ScriptFieldClasses classes = GetScriptFieldClasses();
        classes.rect = mr::ClassOf<F::Rect>();
        classes.layerMask = mr::ClassOf<F::LayerMask>();
        m_Saved = SetScriptFieldClasses(classes);
        CreateScriptFieldHandlerTables();
        CreateJsonScriptFieldHandlerTables();
    }
    // The destructor body runs before the members are destroyed, so the saved classes are put back
    // while m_World is still alive.
    ~JsonWorld() { SetScriptFieldClasses(m_Saved); }
    ScriptFieldWorld& World() { return m_World; }
    ScriptingTestHarness::LogEntryCapture& Log() { return m_World.Log(); }

private:
    ScriptFieldWorld m_World;
    ScriptFieldClasses m_Saved;
};

std::string ToJsonText(ScriptingObjectPtr object, bool pretty = false, uint32_t flags = 0)
{
    core::string out;
    ObjectToJson(object, out, pretty, flags);
    return out.c_str();
}

// Reads the text into an existing object.
void ReadInto(const std::string& text, ScriptingObjectPtr object, uint32_t flags = 0)
{
    // The parser takes a writable, zero-terminated buffer, so the text is copied. The copy stays
    // alive until the transfer has been deleted.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    core::string error;
    JsonReadTransfer* transfer = ParseJsonForReading(buffer.data(), error, flags);
    // A fatal assertion returns from this helper alone; the calling test carries on with the
    // object as it was.
    ASSERT_NE(transfer, nullptr) << error.c_str();
    TransferScriptFields(*transfer, object, Scripting::GetObjectClass(object), nullptr);
    // One remaining level is the base of the flag stack, so every flag pushed during the read has
    // been popped again.
    EXPECT_EQ(transfer->GetMetaFlagDepth(), 1u);
    DeleteJsonReadTransfer(transfer);
}

mr::String Str(const char* text)
{
    return mr::String(Scripting::NewString(text));
}

// Gives a null string a visible marker, so a test can tell it from an empty one. The temporary
// core string lives until the returned std::string has been built from it.
std::string Utf8(const mr::String& s)
{
    return s.get() == nullptr ? "<null>" : Scripting::StringToCoreString(s.get()).c_str();
}

template <class E>
mr::Array<E> ArrayOf(std::initializer_list<E> values)
{
    mr::Array<E> array = mr::Array<E>::New(static_cast<int64_t>(values.size()));
    std::copy(values.begin(), values.end(), array.Data());
    return array;
}

// A null array and an empty one both give an empty vector; tests that need to tell them apart look
// at get() themselves.
template <class E>
std::vector<E> Elements(const mr::Array<E>& array)
{
    if (array.get() == nullptr)
        return {};
    return std::vector<E>(array.Data(), array.Data() + array.get_Length());
}

// Returns the native value behind a wrapper, not a copy, so tests can change it through the
// pointer and see the change in the next write.
template <class T>
T* NativeOf(mr::Object* wrapper)
{
    return GetScriptWrappedValue<T>(static_cast<ScriptingObjectPtr>(wrapper));
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(JsonScriptFieldWrite, ScalarsAndStrings)
{
    JsonWorld world;
    auto* s = New<F::JsonScalars>();
    s->flag = true;
    s->u8 = 1;
    s->ch = u'A';
    s->f32 = 0.1f;
    s->i32 = -7;
    s->i16 = -2;
    s->i8 = -1;
    s->u16 = 65535;
    s->u32 = 4294967295u;
    s->i64 = -1;
    s->u64 = 5;
    s->f64 = 0.5;
    // The float is widened to double before printing, which exposes 0.10000000149011612. The
    // signed 64-bit -1 appears as its unsigned bit pattern, the character as its code 65, and the
    // string that was not set as an empty one.
    EXPECT_EQ(ToJsonText(s), "{\"flag\":true,\"u8\":1,\"ch\":65,\"f32\":0.10000000149011612,\"i32\":-7,\"i16\":-2,\"i8\":-1,\"u16\":65535,"
                             "\"u32\":4294967295,\"i64\":18446744073709551615,\"u64\":5,\"f64\":0.5,\"text\":\"\"}");
    s->text = Str("caf\xc3\xa9 \"q\"");
    // Quotes are escaped, while the two UTF-8 bytes of the accented letter pass through unchanged.
    EXPECT_TRUE(Contains(ToJsonText(s), "\"text\":\"caf\xc3\xa9 \\\"q\\\"\"}"));
    EXPECT_TRUE(Contains(ToJsonText(s, true), "{\n    \"flag\": true,\n    \"u8\": 1,"));
}

TEST(JsonScriptFieldWrite, EngineValuesArraysAndFixedBuffers)
{
    JsonWorld world;
    auto* v = New<F::JsonValues>();
    v->rect = {1, 2, 3, 4};
    v->mask = {5};
    v->tint = {1, 2, 3, 255};
    v->color = {0.5f, 0.25f, 1.0f, 0.0f};
    // Matrix elements are stored column by column: row 0, column 1 is index 0 + 1 * 4 = 4, which
    // is written as e01.
    v->matrix.e[4] = 9.0f;
    v->buffers = {7, {1, 2, 3, 4}};
    v->flags = ArrayOf<bool>({true, false});
    // The first element is a null string; it is written as "" and keeps its place in the array.
    v->texts = ArrayOf<mr::String>({mr::String(), Str("a")});
    const std::string text = ToJsonText(v);
    // Each fragment is searched for separately, so the check does not depend on the order of the
    // fields, and a failure prints the missing part with the whole text.
    for (const char* part : {"\"rect\":{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0,\"width\":3.0,\"height\":4.0}",
             "\"mask\":{\"serializedVersion\":\"2\",\"m_Bits\":5}", "\"tint\":{\"r\":1,\"g\":2,\"b\":3,\"a\":255}",
             "\"color\":{\"r\":0.5,\"g\":0.25,\"b\":1.0,\"a\":0.0}", "\"matrix\":{\"e00\":0.0,\"e01\":9.0,\"e02\":0.0",
             "\"buffers\":{\"lead\":7,\"values\":[1,2,3,4]}", "\"ints\":[]", "\"flags\":[true,false]", "\"positions\":[]",
             "\"texts\":[\"\",\"a\"]"})
        EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
    // Null arrays are written as [] but the object is left alone: writing does not create arrays
    // in it.
    EXPECT_EQ(v->ints.get(), nullptr);
    EXPECT_EQ(v->positions.get(), nullptr);
}

TEST(JsonScriptFieldWrite, ReferencesEngineClassesAndNestedObjects)
{
    JsonWorld world;
    ScriptingObjectPtr texture = world.World().AddObject(1234, mr::ClassOf<F::Texture>());
    auto* o = New<F::JsonObjects>();
    std::string text = ToJsonText(o);
    EXPECT_TRUE(Contains(text, "\"texture\":{\"m_FileID\":0,\"m_PathID\":0}")) << text;
    // The value 5 is the item's constructor default, not zero, which shows that a null nested
    // object is really constructed before it is written.
    EXPECT_TRUE(Contains(text, "\"item\":{\"value\":5,\"label\":\"\"}")) << text;
    // A null engine value is written as a default one: no keys, both infinities 2 and rotation
    // order 4.
    EXPECT_TRUE(Contains(text, "\"curve\":{\"serializedVersion\":\"2\",\"m_Curve\":[],\"m_PreInfinity\":2,\"m_PostInfinity\":2,\"m_RotationOrder\":4}"));
    EXPECT_TRUE(Contains(text, "\"offset\":{\"m_Left\":0,\"m_Right\":0,\"m_Top\":0,\"m_Bottom\":0}")) << text;
    // The null nested object was made and stored; the null engine values stay null.
    ASSERT_NE(o->item.get(), nullptr);
    EXPECT_EQ(o->curve.get(), nullptr);
    EXPECT_EQ(o->style.get(), nullptr);

    o->texture = mr::Ref<F::Texture>::FromObject(static_cast<mr::Object*>(texture));
    o->style = mr::Ref<F::StyleWrapper>(New<F::StyleWrapper>());
    // Neither 77 nor 12 was added to the world by this test, yet both ids appear in the text, so
    // references inside a style are written as they stand. They use the instanceID form, unlike
    // the m_FileID and m_PathID pair of a script field. The state at index 1 is the one written as
    // m_Hover.
    NativeOf<GUIStyle>(o->style.get())->font = 77;
    NativeOf<GUIStyle>(o->style.get())->states[1].background = 12;
    text = ToJsonText(o);
    EXPECT_TRUE(Contains(text, "\"texture\":{\"m_FileID\":1234,\"m_PathID\":0}")) << text;
    EXPECT_TRUE(Contains(text, "\"m_Hover\":{\"m_Background\":{\"instanceID\":12},\"m_TextColor\":{\"r\":0.0,\"g\":0.0,\"b\":0.0,\"a\":1.0}}"))
        << text;
    EXPECT_TRUE(Contains(text, "\"m_Font\":{\"instanceID\":77},\"m_FontSize\":0")) << text;
    EXPECT_TRUE(Contains(text, "\"m_StretchWidth\":true,\"m_StretchHeight\":false}")) << text;
}

TEST(JsonScriptFieldWrite, BeforeSerializeRunsOnceFirstAndNotUnderNoCallbacks)
{
    JsonWorld world;
    auto* d = New<F::CallbackDerived>();
    d->nested = mr::Ref<F::CallbackItem>(New<F::CallbackItem>());
    // Cleared after the objects are set up, so the log holds calls made by the write alone.
    F::CallLog().clear();
    EXPECT_EQ(ToJsonText(d), "{\"baseValue\":0,\"nested\":{\"value\":3},\"ownValue\":0}");
    // On writing, the outer object is called before its nested one, so it can still change the
    // nested object before that is visited. One entry for each shows that neither callback is
    // repeated.
    EXPECT_EQ(F::CallLog(), (std::vector<std::string>{"CallbackDerived.OnBeforeSerialize", "CallbackItem.OnBeforeSerialize"}));
    F::CallLog().clear();
    ToJsonText(d, false, kTransferNoSerializationCallbacks);
    EXPECT_TRUE(F::CallLog().empty());
}

TEST(JsonScriptFieldRead, ScalarConversions)
{
    JsonWorld world;
    struct Case
    {
        const char* json;
        std::function<void(const F::JsonScalars&)> check;
    };
    // Fields the JSON does not name keep 11 and "old", which the loop sets beforehand. Numbers
    // lose their fraction, but -2.9 gives 0 for an int32. Strings are read up to the first
    // character that does not fit: "12abc" gives 12 and "1.5e3" gives 1.5, the exponent being
    // ignored. true and null give 0 for a number. 3000000000 wraps to -1294967296. Keys must match
    // exactly, including case and trailing spaces.
    const Case cases[] = {
        {"{}", [](const F::JsonScalars& s) { EXPECT_EQ(s.i32, 11); EXPECT_EQ(Utf8(s.text), "old"); }},
        {"{\"i32\": 2.9}", [](const F::JsonScalars& s) { EXPECT_EQ(s.i32, 2); }},
        {"{\"i32\": -2.9}", [](const F::JsonScalars& s) { EXPECT_EQ(s.i32, 0); }},
        {"{\"i32\": \"12abc\"}", [](const F::JsonScalars& s) { EXPECT_EQ(s.i32, 12); }},
        {"{\"i32\": true}", [](const F::JsonScalars& s) { EXPECT_EQ(s.i32, 0); }},
        {"{\"i32\": null}", [](const F::JsonScalars& s) { EXPECT_EQ(s.i32, 0); }},
        {"{\"i32\": 3000000000}", [](const F::JsonScalars& s) { EXPECT_EQ(s.i32, static_cast<int32_t>(3000000000ll - 4294967296ll)); }},
        {"{\"u8\": 300, \"u16\": -1, \"u32\": -1, \"i8\": -1, \"i16\": -1}",
            [](const F::JsonScalars& s) {
                // A value too large for the byte keeps its low eight bits: 300 - 256 = 44.
                EXPECT_EQ(s.u8, 44);
                // Negative input gives 0 in the unsigned fields, whereas the signed narrow fields
                // below keep -1.
                EXPECT_EQ(s.u16, 0);
                EXPECT_EQ(s.u32, 0u);
                EXPECT_EQ(s.i8, -1);
                EXPECT_EQ(s.i16, -1);
            }},
        {"{\"u8\": -1, \"ch\": 66}", [](const F::JsonScalars& s) { EXPECT_EQ(s.u8, 0); EXPECT_EQ(s.ch, u'B'); }},
        {"{\"flag\": true, \"u8\": true}", [](const F::JsonScalars& s) { EXPECT_TRUE(s.flag); EXPECT_EQ(s.u8, 0); }},
        {"{\"flag\": 2}", [](const F::JsonScalars& s) { EXPECT_EQ(reinterpret_cast<const uint8_t&>(s.flag), 2); }},
        {"{\"f32\": \"1.5e3\", \"f64\": \"-.25\"}", [](const F::JsonScalars& s) { EXPECT_EQ(s.f32, 1.5f); EXPECT_EQ(s.f64, -0.25); }},
        {"{\"f32\": NaN, \"f64\": -Infinity}",
            [](const F::JsonScalars& s) {
                // NaN is unequal to itself, so it needs a predicate; the infinity can be compared
                // directly.
                EXPECT_TRUE(std::isnan(s.f32));
                EXPECT_EQ(s.f64, -std::numeric_limits<double>::infinity());
            }},
        {"{\"i64\": 18446744073709551615, \"u64\": 2.5}", [](const F::JsonScalars& s) { EXPECT_EQ(s.i64, -1); EXPECT_EQ(s.u64, 2u); }},
        {"{\"text\": 12}", [](const F::JsonScalars& s) { EXPECT_EQ(Utf8(s.text), "12"); }},
        {"{\"text\": 1.5}", [](const F::JsonScalars& s) { EXPECT_EQ(Utf8(s.text), "1.500000"); }},
        {"{\"text\": null}", [](const F::JsonScalars& s) { EXPECT_EQ(Utf8(s.text), ""); }},
        {"{\"text\": \"a\\u0000b\"}", [](const F::JsonScalars& s) { EXPECT_EQ(Scripting::GetStringLength(s.text.get()), 3); }},
        {"{\"I32\": 5, \"i32 \": 6}", [](const F::JsonScalars& s) { EXPECT_EQ(s.i32, 11); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        // A fresh object for each case keeps one conversion from showing through in the next.
        auto* s = New<F::JsonScalars>();
        s->i32 = 11;
        s->text = Str("old");
        const void* oldText = s->text.get();
        ReadInto(c.json, s);
        c.check(*s);
        // Wherever the JSON names the text, whatever the type of its value, the field must refer
        // to a different string object and not the old one.
        if (Contains(c.json, "\"text\""))
        {
            EXPECT_NE(s->text.get(), oldText);
        }
    }
}

TEST(JsonScriptFieldRead, ArraysFixedBuffersAndEngineValues)
{
    JsonWorld world;
    auto* v = New<F::JsonValues>();
    v->ints = ArrayOf<int32_t>({1, 2, 3});
    // The address tells reuse from replacement: the first read has three elements like the
    // existing array and fills it in place, while the later read of two elements installs another
    // array.
    const void* ints = v->ints.get();
    v->buffers = {0, {1, 2, 3, 4}};
    v->position = {1, 2, 3};
    // "8" and 9.5 go through the same conversions as single fields, giving 8 and 9. The buffer
    // gets two of its four values, and position gets x alone.
    ReadInto("{\"ints\": [7, \"8\", 9.5], \"buffers\": {\"values\": [9, 8]}, \"position\": {\"x\": 7}, \"matrix\": {\"e01\": 5},"
             " \"mask\": {\"m_Bits\": 32}, \"flags\": [true, 0, 2], \"texts\": [1, null, \"z\"], \"positions\": [{\"x\": 1}, 5, {\"z\": 3}]}",
        v);
    EXPECT_EQ(v->ints.get(), ints);
    EXPECT_EQ(Elements(v->ints), (std::vector<int32_t>{7, 8, 9}));
    // The JSON has two values for a buffer of four, so the last two keep their earlier 3 and 4.
    EXPECT_EQ(std::vector<int32_t>(v->buffers.values, v->buffers.values + 4), (std::vector<int32_t>{9, 8, 3, 4}));
    EXPECT_EQ(v->position.x, 7);
    // Members missing from a single struct field keep what they held. Struct elements of an array
    // behave differently, as checked further down.
    EXPECT_EQ(v->position.y, 2);
    EXPECT_EQ(v->position.z, 3);
    EXPECT_EQ(v->matrix.e[4], 5.0f);
    // Without a serializedVersion the mask counts as the older form, and its upper 16 bits are
    // set: 32 becomes 0xFFFF0020. With version 2 the bits are taken as they are.
    EXPECT_EQ(v->mask.m_Mask, 32u | 0xFFFF0000u);
    // Booleans hold the byte read (2 stays 2): compared as bytes.
    const uint8_t* flags = reinterpret_cast<const uint8_t*>(v->flags.Data());
    EXPECT_EQ(std::vector<uint8_t>(flags, flags + v->flags.get_Length()), (std::vector<uint8_t>{1, 0, 2}));
    ASSERT_EQ(v->texts.get_Length(), 3);
    EXPECT_EQ(Utf8(v->texts.Data()[0]), "1");
    // A null element becomes an empty string; Utf8 would return its marker if the element were
    // still null.
    EXPECT_EQ(Utf8(v->texts.Data()[1]), "");
    ASSERT_EQ(v->positions.get_Length(), 3);
    // An element that is not an object, and members an element lacks, read as zero.
    EXPECT_EQ(v->positions.Data()[0].x, 1);
    EXPECT_EQ(v->positions.Data()[0].y, 0);
    EXPECT_EQ(v->positions.Data()[1].x, 0);
    EXPECT_EQ(v->positions.Data()[2].z, 3);

    // Passes one value more than the buffer holds, a number where a struct belongs, and the mask
    // version as a number instead of a string.
    ReadInto("{\"ints\": [1, 2], \"buffers\": {\"values\": [1, 2, 3, 4, 5]}, \"position\": 4, \"mask\": {\"serializedVersion\": 2, \"m_Bits\": 32},"
             " \"masks\": [{\"m_Bits\": 32}, {\"m_Bits\": 33}]}",
        v);
    EXPECT_NE(v->ints.get(), ints);
    EXPECT_EQ(Elements(v->ints), (std::vector<int32_t>{1, 2}));
    // The fifth value is dropped, since the size of a fixed buffer is part of its type.
    EXPECT_EQ(std::vector<int32_t>(v->buffers.values, v->buffers.values + 4), (std::vector<int32_t>{1, 2, 3, 4}));
    // The number given for position is ignored, so x is still 7 from the first read.
    EXPECT_EQ(v->position.x, 7);
    EXPECT_EQ(v->mask.m_Mask, 32u);
    ASSERT_EQ(v->masks.get_Length(), 2);
    EXPECT_EQ(v->masks.Data()[1].m_Mask, 33u | 0xFFFF0000u);
    // The version of a LayerMask array comes from its first element and holds for all of them.
    ReadInto("{\"masks\": [{\"serializedVersion\": \"2\", \"m_Bits\": 32}, {\"m_Bits\": 32}]}", v);
    EXPECT_EQ(v->masks.Data()[1].m_Mask, 32u);

    world.Log().Clear();
    ReadInto("{\"ints\": null, \"flags\": 5, \"buffers\": {\"values\": 5}}", v);
    // Both null and a plain number leave an empty array, not a null one, while the fixed buffer
    // keeps its contents.
    EXPECT_EQ(v->ints.get_Length(), 0);
    EXPECT_EQ(v->flags.get_Length(), 0);
    EXPECT_EQ(v->buffers.values[3], 4);
    // Three fields receive something other than an array, yet two messages are expected.
    EXPECT_EQ(world.Log().Count("Unexpected node type."), 2u);
}

TEST(JsonScriptFieldRead, FormerNamesOnlyInsideTypedValues)
{
    JsonWorld world;
    RegisterAllowNameConversion("Vector3f", "oldX", "x");
    RegisterAllowNameConversion("JsonValues", "oldPosition", "position");
    auto* v = New<F::JsonValues>();
    // Here position contains oldX but no x, so the 5 can reach x only through the conversion
    // registered for Vector3f.
    ReadInto("{\"oldPosition\": {\"x\": 1}, \"position\": {\"oldX\": 5}}", v);
    // The conversions are global and would otherwise still be in force for tests that run later.
    GetGlobalAllowNameConversions().Clear();
    EXPECT_EQ(v->position.x, 5);
    ReadInto("{\"oldPosition\": {\"x\": 1}}", v);
    EXPECT_EQ(v->position.x, 5);
}

TEST(JsonScriptFieldRead, EngineClassesReferencesAndNestedClasses)
{
    JsonWorld world;
    ScriptingObjectPtr texture = world.World().AddObject(1234, mr::ClassOf<F::Texture>());
    // This id does belong to an object, so the null expected for it below comes from the type
    // check and not from a failed lookup.
    world.World().AddObject(1236, mr::ClassOf<F::Mesh>());
    auto* o = New<F::JsonObjects>();
    o->curve = mr::Ref<F::CurveWrapper>(New<F::CurveWrapper>());
    // Gives the curve one key, so the test can see whether reading a curve object that does not
    // mention m_Curve keeps it.
    NativeOf<AnimationCurve>(o->curve.get())->m_Curve.push_back(Keyframe(1.0f, 1.0f));
    mr::Object* curve = o->curve.get();
    o->texture = mr::Ref<F::Texture>::FromObject(static_cast<mr::Object*>(texture));
    F::CallLog().clear();
    ReadInto("{\"curve\": {\"m_PreInfinity\": 1}, \"offset\": {\"m_Left\": 4}, \"style\": {\"m_Name\": \"box\", \"m_RichText\": false},"
             " \"items\": [{\"value\": 1}, 5, {\"label\": \"c\"}], \"textures\": [{\"m_FileID\": 1234}, 7, {\"m_FileID\": 1236}, {}]}",
        o);
    // The wrapper object stays the same; what changes is the native curve behind it.
    EXPECT_EQ(o->curve.get(), curve);
    const AnimationCurve& c = *NativeOf<AnimationCurve>(o->curve.get());
    // The key is gone: a curve present in the JSON does not keep its earlier keys, and the members
    // it leaves out hold the default values. This differs from position above, whose missing
    // members are kept.
    EXPECT_EQ(c.m_Curve.size(), 0u);
    EXPECT_EQ(c.m_PreInfinity, 1);
    EXPECT_EQ(c.m_PostInfinity, 2);
    EXPECT_EQ(c.m_RotationOrder, 4);
    ASSERT_NE(o->offset.get(), nullptr);
    const RectOffset& r = *NativeOf<RectOffset>(o->offset.get());
    // The offset was null, so a wrapper is created for it, with zeros on the sides the JSON leaves
    // out.
    EXPECT_EQ((std::vector<int>{r.left, r.right, r.top, r.bottom}), (std::vector<int>{4, 0, 0, 0}));
    ASSERT_NE(o->style.get(), nullptr);
    const GUIStyle& style = *NativeOf<GUIStyle>(o->style.get());
    EXPECT_STREQ(style.name.c_str(), "box");
    EXPECT_FALSE(style.richText);
    EXPECT_TRUE(style.stretchWidth);
    // Of all the objects read here, just the style has a callback on record, and it ran once.
    EXPECT_EQ(F::CallLog(), (std::vector<std::string>{"StyleWrapper.InternalOnAfterDeserialize"}));
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(o->texture.get()), texture); // absent: kept
    ASSERT_EQ(o->items.get()->_size, 3);
    EXPECT_EQ(o->items.get()->_items.Data()[0]->value, 1);
    EXPECT_EQ(o->items.get()->_items.Data()[1]->value, 5); // constructed, not filled
    EXPECT_EQ(Utf8(o->items.get()->_items.Data()[2]->label), "c");
    ASSERT_EQ(o->textures.get_Length(), 4);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(o->textures.Data()[0].get()), texture);
    // A number, an object of another type and an empty reference each give null but keep their
    // slot, so later elements do not move up.
    EXPECT_EQ(o->textures.Data()[1].get(), nullptr);
    EXPECT_EQ(o->textures.Data()[2].get(), nullptr); // a mesh is not a texture
    EXPECT_EQ(o->textures.Data()[3].get(), nullptr);
    // Absent from the JSON, the null nested object is made anyway.
    ASSERT_NE(o->item.get(), nullptr);

    world.Log().Clear();
    auto* items = o->items.get();
    ReadInto("{\"curve\": null, \"texture\": {\"m_FileID\": 0, \"m_PathID\": 0}, \"items\": 5, \"styles\": 5}", o);
    // A JSON null neither clears an engine value nor replaces its wrapper.
    EXPECT_EQ(o->curve.get(), curve);
    EXPECT_EQ(o->texture.get(), nullptr);
    // A list given a number keeps its object and its three elements, whereas the styles array
    // given the same number becomes empty.
    EXPECT_EQ(o->items.get(), items);
    EXPECT_EQ(o->items.get()->_size, 3);
    EXPECT_EQ(o->styles.get_Length(), 0);
    EXPECT_EQ(world.Log().Count("Unexpected node type."), 2u);

    // Absent, the curve keeps its keys; a reference by id becomes that object's wrapper.
    NativeOf<AnimationCurve>(o->curve.get())->m_Curve.push_back(Keyframe(1.0f, 1.0f));
    // The path id 99 has no effect on the result; the object is found by m_FileID alone.
    ReadInto("{\"texture\": {\"m_FileID\": 1234, \"m_PathID\": 99}, \"curves\": [null, {\"m_PostInfinity\": 0}]}", o);
    EXPECT_EQ(NativeOf<AnimationCurve>(o->curve.get())->m_Curve.size(), 1u);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(o->texture.get()), texture);
    ASSERT_EQ(o->curves.get_Length(), 2);
    // A null array element still gets a curve of its own with the default infinity of 2, rather
    // than a null entry.
    EXPECT_EQ(NativeOf<AnimationCurve>(o->curves.Data()[0].get())->m_PostInfinity, 2);
    EXPECT_EQ(NativeOf<AnimationCurve>(o->curves.Data()[1].get())->m_PostInfinity, 0);
}

TEST(JsonScriptFieldRead, AfterDeserializeNestedFirstAndNoBeforeSerialize)
{
    JsonWorld world;
    auto* d = New<F::CallbackDerived>();
    F::CallLog().clear();
    ReadInto("{\"ownValue\": 4, \"nested\": {}}", d);
    EXPECT_EQ(d->ownValue, 4);
    ASSERT_NE(d->nested.get(), nullptr);
    // Reading reverses the order of writing: the nested object finishes first, so the outer
    // callback can rely on its contents. No OnBeforeSerialize entry appears, although the nested
    // object had to be created.
    EXPECT_EQ(F::CallLog(), (std::vector<std::string>{"CallbackItem.OnAfterDeserialize", "CallbackDerived.OnAfterDeserialize"}));
    F::CallLog().clear();
    ReadInto("{}", d, kTransferNoSerializationCallbacks);
    EXPECT_TRUE(F::CallLog().empty());
}

TEST(JsonScriptFields, RoundTripOfEveryFieldKind)
{
    JsonWorld world;
    world.World().AddObject(1234, mr::ClassOf<F::Texture>());
    auto* e = New<F::Everything>();
    e->i32 = -5;
    e->flag = true;
    // NaN, the infinity, the integer limits and 0.1 are values that a careless number format would
    // lose or change.
    e->f32 = std::numeric_limits<float>::quiet_NaN();
    e->text = Str("t\n\xc3\xa9");
    e->position = {1.5f, -2, 1e-7f};
    e->u8 = 200;
    e->i16 = -300;
    e->i64 = std::numeric_limits<int64_t>::min();
    e->ch = u'z';
    e->matrix.e[7] = 3.25f;
    e->tint = {9, 8, 7, 6};
    e->i8 = -100;
    e->u16 = 60000;
    e->u32 = 4000000000u;
    e->u64 = std::numeric_limits<uint64_t>::max();
    e->f64 = 0.1;
    e->smallEnum = F::SmallEnum::One;
    e->floats = ArrayOf<float>({std::numeric_limits<float>::infinity(), 0.3f});
    e->positions = ArrayOf<F::Vector3>({{1, 2, 3}});
    e->names = ArrayOf<mr::String>({Str("a"), Str("")});
    e->texture = mr::Ref<F::Texture>::FromObject(static_cast<mr::Object*>(world.World().AddObject(1234, mr::ClassOf<F::Texture>())));
    e->curve = mr::Ref<F::CurveWrapper>(New<F::CurveWrapper>());
    NativeOf<AnimationCurve>(e->curve.get())->m_Curve.push_back(Keyframe(0.25f, 4.0f));
    e->gradient = mr::Ref<F::GradientWrapper>(New<F::GradientWrapper>());
    NativeOf<Gradient>(e->gradient.get())->m_Keys[1] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    e->point = {3, 4};
    e->points = ArrayOf<F::Point>({{5, 6}, {7, 8}});
    e->buffers = {1, {2, 3, 4, 5}};
    // Writing the copy again must reproduce this text, which covers every written field without
    // comparing the objects member by member.
    const std::string first = ToJsonText(e);

    std::vector<char> buffer(first.begin(), first.end());
    buffer.push_back('\0');
    core::string error;
    ScriptingObjectPtr copy = JsonToNewObject(buffer.data(), mr::ClassOf<F::Everything>(), error, 0);
    ASSERT_NE(copy, nullptr) << error.c_str();
    EXPECT_EQ(ToJsonText(copy), first);
    auto* c = static_cast<F::Everything*>(static_cast<mr::Object*>(copy));
    // Equal texts would not reveal a value already lost by the first write, so the delicate ones
    // are also compared with the numbers that were set.
    EXPECT_TRUE(std::isnan(c->f32));
    EXPECT_EQ(c->i64, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(c->u64, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(c->f64, 0.1);
    EXPECT_EQ(c->points.Data()[1].y, 8);
    EXPECT_EQ(NativeOf<Gradient>(c->gradient.get())->m_Keys[1], ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(JsonScriptFields, ModuleTablesListsAndRegistration)
{
    JsonWorld world;
    EXPECT_NE(GetScriptFieldHandlerTable(ScriptFieldCommandKey{kScriptFieldJsonRead, 0}), nullptr);
    EXPECT_NE(GetScriptFieldHandlerTable(ScriptFieldCommandKey{kScriptFieldJsonWrite, 0}), nullptr);
    ScriptFieldCommandSet set;
    bool warning = false;
    AddJsonScriptFieldCommandLists(mr::ClassOf<F::JsonScalars>(), set, warning);
    ASSERT_EQ(set.count, 2);
    // The order within the set is part of the check: the list for kind 9 comes before the one for
    // kind 8.
    EXPECT_TRUE((set.entries[0].key == ScriptFieldCommandKey{9, 0}));
    EXPECT_TRUE((set.entries[1].key == ScriptFieldCommandKey{8, 0}));
    // One command for each of the 13 fields of JsonScalars, the same 13 that the scalar writing
    // test lists.
    EXPECT_EQ(set.entries[0].list.commands.size(), 13u);

    CallbackArray& loaded = EngineCallbackLists::Get().assembliesLoaded;
    // Registration is global and may have been done before this test, so the earlier state is
    // remembered and restored at the end.
    const bool wasRegistered = loaded.IsRegistered(&CreateJsonScriptFieldHandlerTables);
    RegisterJsonSerializationModule();
    EXPECT_TRUE(loaded.IsRegistered(&CreateJsonScriptFieldHandlerTables));
    EXPECT_FALSE(RegisterScriptFieldCommandBuilder(&AddJsonScriptFieldCommandLists)); // already there
    CleanupJsonSerializationModule();
    EXPECT_FALSE(loaded.IsRegistered(&CreateJsonScriptFieldHandlerTables));
    // A false result means there was nothing left to remove, so the cleanup had already taken the
    // builder out.
    EXPECT_FALSE(UnregisterScriptFieldCommandBuilder(&AddJsonScriptFieldCommandLists));
    if (wasRegistered)
        RegisterJsonSerializationModule();
}

// The managed exception a call raised: its class name and message, or "" when it returned.
std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // Other C++ exceptions are not caught here and pass through to the test framework.
        Scripting::ExceptionInfo info;
        Scripting::ExtractExceptionInfo(static_cast<ScriptingExceptionPtr>(e.Object()), info);
        return info.message.c_str();
    }
    return "";
}

ScriptingObjectPtr TypeOf(ScriptingClassPtr klass)
{
    return Scripting::ClassToSystemType(klass);
}

// The fixture's script classes (described under the core module's Behaviour class) stand on the
// script component; other engine classes have no engine type here.
const TypeRecord* FixtureNativeType(ScriptingClassPtr klass)
{
    // Null stands for a class without an engine type. Matching by base class lets one rule cover
    // all the fixture's scripts.
    return Scripting::IsSubclassOf(klass, mr::ClassOf<OndrelEngine::Behaviour>()) ? &ClassType::MonoBehaviour : nullptr;
}

TEST(JsonUtility, ArgumentsExceptionsAndBoxing)
{
    JsonWorld world;
    // The lookup is shared state, so the earlier one is kept and put back on the last line of the
    // test.
    const JsonUtility::NativeTypeLookup savedLookup = JsonUtility::SetNativeTypeLookup(&FixtureNativeType);
    ScriptingObjectPtr texture = world.World().AddObject(1234, mr::ClassOf<F::Texture>());
    // A null object gives an empty string, in contrast to the "{}" expected below for an object
    // that has no fields to write.
    EXPECT_EQ(Scripting::StringToCoreString(JsonUtility::ToJson(nullptr, false)), "");
    EXPECT_EQ(Raised([&] { JsonUtility::ToJson(texture, false); }), "System.ArgumentException: JsonUtility.ToJson does not support engine types.");
    auto* behaviour = New<F::IntThenBool>();
    behaviour->i = 3;
    EXPECT_EQ(Scripting::StringToCoreString(JsonUtility::ToJson(behaviour, false)), "{\"i\":3,\"b\":false}");
    EXPECT_EQ(Scripting::StringToCoreString(JsonUtility::ToJson(behaviour, true)), "{\n    \"i\": 3,\n    \"b\": false\n}");
    ScriptingObjectPtr hidden = Scripting::NewObject(mr::ClassOf<F::Hidden>());
    EXPECT_EQ(Scripting::StringToCoreString(JsonUtility::ToJson(hidden, false)), "{}");

    const ScriptingStringPtr empty = Scripting::NewString("");
    // Null or empty text returns null even though the type is null as well, so the text is
    // examined before the type. With "{}" the same null type raises an exception.
    EXPECT_EQ(JsonUtility::FromJson(nullptr, nullptr), nullptr);
    EXPECT_EQ(JsonUtility::FromJson(empty, nullptr), nullptr);
    struct Case
    {
        const char* json;
        ScriptingClassPtr klass;
        const char* raised;
    };
    // Each row fails at a different point: a null type, types that cannot be created, broken or
    // blank text, and valid JSON whose root is an array. A single space is not an empty string, so
    // it reaches the parser. In NaNe1 the literal NaN is accepted and the characters after it
    // cause the error.
    const Case cases[] = {
        {"{}", nullptr, "System.ArgumentNullException: Value cannot be null.\nParameter name: type"},
        {"{}", mr::ClassOf<F::AbstractThing>(), "System.ArgumentException: Cannot deserialize JSON to new instances of type 'AbstractThing.'"},
        {"{}", mr::ClassOf<F::Texture>(), "System.ArgumentException: Cannot deserialize JSON to new instances of type 'Texture.'"},
        {"{\"value\": ", mr::ClassOf<F::Item>(), "System.ArgumentException: JSON parse error: Invalid value."},
        {" ", mr::ClassOf<F::Item>(), "System.ArgumentException: JSON parse error: The document is empty."},
        {"{\"value\": NaNe1}", mr::ClassOf<F::Item>(), "System.ArgumentException: JSON parse error: Missing a comma or '}' after an object member."},
        {"[{}]", mr::ClassOf<F::Item>(), "System.ArgumentException: JSON must represent an object type."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        const std::string raised = Raised([&] { JsonUtility::FromJson(Scripting::NewString(c.json), c.klass ? TypeOf(c.klass) : nullptr); });
        // Just the beginning is compared, so the raised message may continue after the expected
        // text.
        EXPECT_EQ(raised.substr(0, std::string(c.raised).size()), c.raised) << raised;
    }

    ScriptingObjectPtr item = JsonUtility::FromJson(Scripting::NewString("{\"label\": \"x\"}"), TypeOf(mr::ClassOf<F::Item>()));
    ASSERT_NE(item, nullptr);
    // The constructor has run before the JSON is applied, so the value it does not name is the
    // default 5.
    EXPECT_EQ(static_cast<F::Item*>(static_cast<mr::Object*>(item))->value, 5);
    ScriptingObjectPtr boxed = JsonUtility::FromJson(Scripting::NewString("{\"y\": 3}"), TypeOf(mr::ClassOf<F::Point>()));
    // Point is a value type, so the result arrives boxed and has to be unboxed before its y can be
    // read.
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(Scripting::GetObjectClass(boxed), mr::ClassOf<F::Point>());
    EXPECT_EQ(mr::Unbox<F::Point>(mr::Ref<mr::Object>::FromObject(static_cast<mr::Object*>(boxed))).y, 3);

    // A throwing constructor is logged and its object used.
    F::g_Throw = true;
    world.Log().Clear();
    ScriptingObjectPtr thrown = JsonUtility::FromJson(Scripting::NewString("{\"value\": 8}"), TypeOf(mr::ClassOf<F::CallbackItem>()));
    // Reset right after the call and before any assertion, so a failure below cannot leave
    // constructors throwing in later tests.
    F::g_Throw = false;
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(static_cast<F::CallbackItem*>(static_cast<mr::Object*>(thrown))->value, 8);
    EXPECT_GE(world.Log().Count("constructor failed"), 1u);
    JsonUtility::SetNativeTypeLookup(savedLookup);
}
} // namespace JsonScriptFieldTests
