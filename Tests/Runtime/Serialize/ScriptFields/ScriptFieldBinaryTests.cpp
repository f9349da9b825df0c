// Binary writing, reading and byte-swapped reading of script fields: byte images per row, a round
// trip of every supported kind of field, callbacks, and refused counts of corrupt data.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Tests/Support/ScriptFields/ScriptFieldTestSupport.h"

namespace ScriptFieldBinaryTests
{
namespace F = ScriptFieldFixture;
using namespace ScriptFieldTestSupport;

mr::String Str(const char* text)
{
    return mr::String(Scripting::NewString(text));
}

std::string Utf8(const mr::String& s)
{
    return Scripting::StringToCoreString(s.get()).c_str();
}

template <class T>
mr::Ref<T> RefOf(ScriptingObjectPtr object)
{
    return mr::Ref<T>::FromObject(static_cast<mr::Object*>(object));
}

template <class E>
mr::Array<E> ArrayOf(std::initializer_list<E> values)
{
    mr::Array<E> array = mr::Array<E>::New(static_cast<int64_t>(values.size()));
    std::copy(values.begin(), values.end(), array.Data());
    return array;
}

AnimationCurve& CurveOf(F::CurveWrapper* wrapper)
{
    return *reinterpret_cast<AnimationCurve*>(wrapper->native.m_Value);
}

TEST(ScriptFieldBinaryWrite, ByteImages)
{
    ScriptFieldWorld world;
    world.AddObject(1234, mr::ClassOf<F::Texture>());
    struct Case
    {
        const char* name;
        std::function<ScriptingObjectPtr()> make;
        const char* hex;
    };
    const Case cases[] = {
        {"int then bool", [] { auto* o = New<F::IntThenBool>(); o->i = 7; o->b = true; return o; }, "07 00 00 00 01 00 00 00"},
        {"bool then long", [] { auto* o = New<F::BoolThenLong>(); o->b = true; o->l = 0x0102030405060708; return o; },
            "01 00 00 00 08 07 06 05 04 03 02 01"},
        {"abc", [] { auto* o = New<F::Text>(); o->s = Str("abc"); return o; }, "03 00 00 00 61 62 63 00"},
        {"null string", [] { return New<F::Text>(); }, "00 00 00 00"},
        {"empty string", [] { auto* o = New<F::Text>(); o->s = Str(""); return o; }, "00 00 00 00"},
        {"text to its zero", [] { auto* o = New<F::Text>(); o->s = mr::String(Scripting::NewStringWithLength("ab\0c", 4)); return o; },
            "02 00 00 00 61 62 00 00"},
        {"e acute", [] { auto* o = New<F::Text>(); o->s = Str("\xC3\xA9"); return o; }, "02 00 00 00 C3 A9 00 00"},
        {"null array", [] { return New<F::IntArray>(); }, "00 00 00 00"},
        {"null list", [] { return New<F::IntList>(); }, "00 00 00 00"},
        {"list of 3 in 8", [] {
             auto* o = New<F::IntList>();
             o->l = mr::New<F::List<int32_t>>();
             o->l->_items = ArrayOf<int32_t>({1, 2, 3, 4, 5, 6, 7, 8});
             o->l->_size = 3;
             return o;
         }, "03 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00"},
        {"char[3]", [] { auto* o = New<F::CharArray>(); o->a = ArrayOf<char16_t>({u'a', u'b', u'c'}); return o; },
            "03 00 00 00 61 00 62 00 63 00 00 00"},
        {"fixed int[4]", [] {
             auto* o = New<F::FixedHolder>();
             o->buffers.lead = 9;
             for (int i = 0; i < 4; ++i)
                 o->buffers.values[i] = i + 1;
             return o;
         }, "09 00 00 00 04 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00"},
        {"null reference", [] { return New<F::Reference>(); }, "00 00 00 00 00 00 00 00 00 00 00 00"},
        {"null curve", [] { return New<F::CurveField>(); }, "00 00 00 00 02 00 00 00 02 00 00 00 04 00 00 00"},
        {"color32", [] { auto* o = New<F::ColorField>(); o->c = F::Color32{0x11, 0x22, 0x33, 0x44}; return o; }, "11 22 33 44"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptingObjectPtr instance = c.make();
        EXPECT_EQ(Hex(WriteFields(instance)), c.hex);
    }
    // Without persistent references an object goes out as its instance id and path id 0.
    auto* reference = New<F::Reference>();
    reference->t = RefOf<F::Texture>(GetScriptReferenceForInstanceID(1234, mr::ClassOf<F::Texture>(), 0));
    EXPECT_EQ(Hex(WriteFields(reference)), "D2 04 00 00 00 00 00 00 00 00 00 00");
    // Null fields stay null: arrays, lists and engine values are written from temporaries.
    auto* array = New<F::IntArray>();
    auto* curve = New<F::CurveField>();
    WriteFields(array);
    WriteFields(curve);
    EXPECT_TRUE(array->a == nullptr);
    EXPECT_TRUE(curve->c == nullptr);
    // A matrix goes out row by row: element (0, 3) is the fourth float.
    auto* matrix = New<F::MatrixField>();
    std::memset(&matrix->m, 0, sizeof(matrix->m));
    matrix->m.e[12] = 1.0f;
    const std::vector<uint8_t> bytes = WriteFields(matrix);
    ASSERT_EQ(bytes.size(), 64u);
    float fourth = 0;
    std::memcpy(&fourth, bytes.data() + 12, 4);
    EXPECT_EQ(fourth, 1.0f);
}

TEST(ScriptFieldBinaryRead, ByteImages)
{
    ScriptFieldWorld world;
    ScriptingObjectPtr texture = world.AddObject(1234, mr::ClassOf<F::Texture>());
    {
        auto* o = New<F::IntThenBool>();
        EXPECT_EQ(ReadFields<BinaryReadTransfer>(Bytes("07 00 00 00 02 00 00 00"), o), 8u);
        EXPECT_EQ(o->i, 7);
        uint8_t raw = 0;
        std::memcpy(&raw, &o->b, 1);
        EXPECT_EQ(raw, 2); // the stored byte, as stored
    }
    {
        auto* o = New<F::BoolThenLong>();
        EXPECT_EQ(ReadFields<BinaryReadTransfer>(Bytes("01 00 00 00 08 07 06 05 04 03 02 01"), o), 12u);
        EXPECT_EQ(o->l, 0x0102030405060708);
    }
    {
        auto* o = New<F::Text>();
        ReadFields<BinaryReadTransfer>(Bytes("03 00 00 00 61 62 63 00"), o);
        EXPECT_EQ(Utf8(o->s), "abc");
        ReadFields<BinaryReadTransfer>(Bytes("00 00 00 00"), o);
        ASSERT_FALSE(o->s == nullptr);
        EXPECT_EQ(Utf8(o->s), "");
        ReadFields<BinaryReadTransfer>(Bytes("04 00 00 00 61 00 62 63"), o);
        EXPECT_EQ(Utf8(o->s), "a");
        ReadFields<BinaryReadTransfer>(Bytes("02 00 00 00 FF 41 00 00"), o);
        EXPECT_EQ(Utf8(o->s), "\xEF\xBF\xBD" "A");
    }
    {
        auto* o = New<F::IntArray>();
        ReadFields<BinaryReadTransfer>(Bytes("00 00 00 00"), o);
        ASSERT_FALSE(o->a == nullptr);
        EXPECT_EQ(o->a.get_Length(), 0);
        ReadFields<BinaryReadTransfer>(Bytes("03 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00"), o);
        ASSERT_EQ(o->a.get_Length(), 3);
        EXPECT_EQ(o->a[2], 3);
        // The same length is overwritten in place; another length replaces the array.
        ScriptingArrayPtr before = o->a.get();
        ReadFields<BinaryReadTransfer>(Bytes("03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00"), o);
        EXPECT_EQ(o->a.get(), before);
        EXPECT_EQ(o->a[0], 4);
        ReadFields<BinaryReadTransfer>(Bytes("01 00 00 00 09 00 00 00"), o);
        EXPECT_NE(o->a.get(), before);
        EXPECT_EQ(o->a.get_Length(), 1);
    }
    {
        // A null list becomes a new list of the stored size; a list of 3 in 8 keeps its items.
        auto* o = New<F::IntList>();
        ReadFields<BinaryReadTransfer>(Bytes("02 00 00 00 0A 00 00 00 0B 00 00 00"), o);
        ASSERT_FALSE(o->l == nullptr);
        EXPECT_EQ(o->l->_size, 2);
        EXPECT_EQ(o->l->_items[1], 11);
        o->l->_items = ArrayOf<int32_t>({1, 2, 3, 4, 5, 6, 7, 8});
        o->l->_size = 3;
        ScriptingArrayPtr items = o->l->_items.get();
        ReadFields<BinaryReadTransfer>(Bytes("03 00 00 00 07 00 00 00 08 00 00 00 09 00 00 00"), o);
        EXPECT_EQ(o->l->_items.get(), items);
        EXPECT_EQ(o->l->_items[2], 9);
        EXPECT_EQ(o->l->_items[3], 4);
        // A size the items array cannot hold is not trusted for reuse.
        o->l->_items = ArrayOf<int32_t>({1});
        o->l->_size = 2;
        items = o->l->_items.get();
        ReadFields<BinaryReadTransfer>(Bytes("02 00 00 00 07 00 00 00 08 00 00 00"), o);
        EXPECT_NE(o->l->_items.get(), items);
        EXPECT_EQ(o->l->_items[1], 8);
    }
    {
        // A fixed buffer keeps its capacity: extra stored values are skipped, missing ones kept.
        auto* o = New<F::FixedHolder>();
        EXPECT_EQ(ReadFields<BinaryReadTransfer>(
                      Bytes("09 00 00 00 06 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00"), o),
            32u);
        EXPECT_EQ(o->buffers.values[3], 4);
        ReadFields<BinaryReadTransfer>(Bytes("09 00 00 00 02 00 00 00 07 00 00 00 08 00 00 00"), o);
        EXPECT_EQ(o->buffers.values[0], 7);
        EXPECT_EQ(o->buffers.values[2], 3);
    }
    {
        auto* o = New<F::Reference>();
        ReadFields<BinaryReadTransfer>(Bytes("D2 04 00 00 00 00 00 00 00 00 00 00"), o);
        EXPECT_EQ(o->t.get(), texture);
        ReadFields<BinaryReadTransfer>(Bytes("00 00 00 00 00 00 00 00 00 00 00 00"), o);
        EXPECT_EQ(o->t.get(), nullptr);
    }
    {
        // A null curve field gets a new object; an existing one keeps its identity.
        auto* o = New<F::CurveField>();
        const std::vector<uint8_t> twoKeys = Bytes(
            "02 00 00 00 00 00 00 00 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 00 40 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 "
            "04 00 00 00");
        ReadFields<BinaryReadTransfer>(twoKeys, o);
        ASSERT_FALSE(o->c == nullptr);
        F::CurveWrapper* wrapper = o->c.get();
        EXPECT_EQ(CurveOf(wrapper).GetKeyCount(), 2);
        EXPECT_EQ(CurveOf(wrapper).GetKey(1).value, 2.0f);
        ReadFields<BinaryReadTransfer>(twoKeys, o);
        EXPECT_EQ(o->c.get(), wrapper);
    }
    {
        auto* o = New<F::ColorField>();
        ReadFields<BinaryReadTransfer>(Bytes("11 22 33 44"), o);
        EXPECT_EQ(o->c.r, 0x11);
        EXPECT_EQ(o->c.a, 0x44);
    }
}

TEST(ScriptFieldBinaryRead, SwappedByteImages)
{
    ScriptFieldWorld world;
    world.AddObject(5, mr::ClassOf<F::Texture>());
    auto* i = New<F::IntThenBool>();
    EXPECT_EQ(ReadFields<SwappedBinaryReadTransfer>(Bytes("00 00 00 05 01 00 00 00"), i), 8u);
    EXPECT_EQ(i->i, 5);
    auto* l = New<F::BoolThenLong>();
    ReadFields<SwappedBinaryReadTransfer>(Bytes("01 00 00 00 00 00 00 00 00 00 00 01"), l);
    EXPECT_EQ(l->l, 1);
    auto* ch = New<F::CharField>();
    EXPECT_EQ(ReadFields<SwappedBinaryReadTransfer>(Bytes("00 41 00 00 00 00 00 07"), ch), 8u);
    EXPECT_EQ(ch->c, u'A');
    EXPECT_EQ(ch->after, 7);
    auto* s = New<F::Text>();
    ReadFields<SwappedBinaryReadTransfer>(Bytes("00 00 00 03 61 62 63 00"), s);
    EXPECT_EQ(Utf8(s->s), "abc");
    auto* shorts = New<F::ShortArray>();
    EXPECT_EQ(ReadFields<SwappedBinaryReadTransfer>(Bytes("00 00 00 03 00 01 00 02 00 03 00 00"), shorts), 12u);
    ASSERT_EQ(shorts->a.get_Length(), 3);
    EXPECT_EQ(shorts->a[0], 1);
    EXPECT_EQ(shorts->a[2], 3);
    auto* color = New<F::ColorField>();
    ReadFields<SwappedBinaryReadTransfer>(Bytes("11 22 33 44"), color);
    EXPECT_EQ(color->c.r, 0x11);
    EXPECT_EQ(color->c.b, 0x33);
    auto* reference = New<F::Reference>();
    ReadFields<SwappedBinaryReadTransfer>(Bytes("00 00 00 05 00 00 00 00 00 00 00 00"), reference);
    EXPECT_NE(reference->t.get(), nullptr);
    ReadFields<SwappedBinaryReadTransfer>(Bytes("00 00 00 00 00 00 00 00 00 00 00 00"), reference);
    EXPECT_EQ(reference->t.get(), nullptr);
}

F::Everything* FilledEverything(ScriptFieldWorld& world)
{
    ScriptingObjectPtr texture = world.AddObject(42, mr::ClassOf<F::Texture>());
    auto* o = New<F::Everything>();
    o->i32 = -5;
    o->flag = true;
    o->f32 = 1.5f;
    o->text = Str("h\xC3\xA9llo");
    o->position = F::Vector3{1, 2, 3};
    o->u8 = 200;
    o->i16 = -300;
    o->i64 = -1234567890123;
    o->ch = u'Z';
    for (int k = 0; k < 16; ++k)
        o->matrix.e[k] = static_cast<float>(k);
    o->tint = F::Color32{1, 2, 3, 4};
    o->i8 = -7;
    o->u16 = 65000;
    o->u32 = 4000000000u;
    o->u64 = 0xFFFFFFFFFFFFull;
    o->f64 = 2.25;
    o->smallEnum = F::SmallEnum::One;
    o->floats = ArrayOf<float>({0.5f, 0.25f});
    o->positions = ArrayOf<F::Vector3>({F::Vector3{4, 5, 6}});
    o->names = mr::Array<mr::String>::New(2);
    o->names[0] = Str("one");
    o->nameList = mr::New<F::List<mr::String>>();
    o->nameList->_items = mr::Array<mr::String>::New(4);
    o->nameList->_items[0] = Str("first");
    o->nameList->_size = 1;
    o->texture = RefOf<F::Texture>(texture);
    o->textures = mr::Array<mr::Ref<F::Texture>>::New(2);
    o->textures[1] = RefOf<F::Texture>(texture);
    o->curve = mr::New<F::CurveWrapper>();
    CurveOf(o->curve.get()).AddKey(KeyframeTpl<float>(1.0f, 3.0f));
    o->offset = mr::New<F::RectOffsetWrapper>();
    reinterpret_cast<RectOffset*>(o->offset->native.m_Value)->top = 6;
    o->curves = mr::Array<mr::Ref<F::CurveWrapper>>::New(2);
    o->curves[0] = mr::New<F::CurveWrapper>();
    o->point = F::Point{8, 9};
    o->points = ArrayOf<F::Point>({F::Point{1, 1}, F::Point{2, 2}});
    o->item = mr::New<F::Item>();
    o->item->label = Str("item");
    o->items = mr::New<F::List<mr::Ref<F::Item>>>();
    o->items->_items = mr::Array<mr::Ref<F::Item>>::New(2);
    o->items->_size = 2; // a null element is replaced by a new item
    o->buffers.lead = 3;
    for (int k = 0; k < 4; ++k)
        o->buffers.values[k] = 10 * k;
    return o;
}

TEST(ScriptFieldBinary, RoundTripOfEveryKindOfField)
{
    ScriptFieldWorld world;
    F::Everything* source = FilledEverything(world);
    const std::vector<uint8_t> bytes = WriteFields(source);
    EXPECT_FALSE(source->items->_items[0] == nullptr);
    auto* copy = New<F::Everything>();
    EXPECT_EQ(ReadFields<BinaryReadTransfer>(bytes, copy), bytes.size());
    EXPECT_EQ(Hex(WriteFields(copy)), Hex(bytes));
    EXPECT_TRUE(world.Log().Entries().empty());
    EXPECT_EQ(copy->i64, -1234567890123);
    EXPECT_EQ(Utf8(copy->text), "h\xC3\xA9llo");
    EXPECT_EQ(copy->matrix.e[7], 7.0f);
    EXPECT_EQ(copy->positions[0].z, 6.0f);
    EXPECT_EQ(Utf8(copy->nameList->_items[0]), "first");
    EXPECT_EQ(copy->nameList->_size, 1);
    EXPECT_EQ(Utf8(copy->names[1]), "");
    EXPECT_EQ(copy->textures[1].Get().get(), source->texture.get());
    EXPECT_TRUE(copy->textures[0].Get() == nullptr);
    EXPECT_EQ(CurveOf(copy->curve.get()).GetKey(0).value, 3.0f);
    EXPECT_EQ(reinterpret_cast<RectOffset*>(copy->offset->native.m_Value)->top, 6);
    EXPECT_FALSE(copy->gradient == nullptr);
    EXPECT_EQ(copy->curves.get_Length(), 2);
    EXPECT_EQ(copy->points[1].y, 2);
    EXPECT_EQ(Utf8(copy->item->label), "item");
    EXPECT_EQ(copy->items->_items[1]->value, 5);
    EXPECT_EQ(copy->buffers.values[3], 30);
    EXPECT_EQ(copy->point.y, 9);
}

TEST(ScriptFieldBinary, SerializationCallbacks)
{
    ScriptFieldWorld world;
    auto* o = New<F::CallbackDerived>();
    o->nested = mr::New<F::CallbackItem>();
    const std::vector<uint8_t> bytes = WriteFields(o);
    EXPECT_EQ(F::CallLog(), (std::vector<std::string>{"CallbackDerived.OnBeforeSerialize", "CallbackItem.OnBeforeSerialize"}));
    F::CallLog().clear();
    auto* back = New<F::CallbackDerived>();
    ReadFields<BinaryReadTransfer>(bytes, back);
    EXPECT_EQ(F::CallLog(), (std::vector<std::string>{"CallbackItem.OnAfterDeserialize", "CallbackDerived.OnAfterDeserialize"}));
    // Neither under 0x80.
    F::CallLog().clear();
    WriteFields(o, 0x80);
    ReadFields<BinaryReadTransfer>(bytes, back, 0x80);
    EXPECT_TRUE(F::CallLog().empty());
    // Throwing callbacks are logged and the fields still go through.
    F::g_Throw = true;
    EXPECT_EQ(Hex(WriteFields(o)), Hex(bytes));
    EXPECT_EQ(ReadFields<BinaryReadTransfer>(bytes, back), bytes.size());
    EXPECT_EQ(world.Log().Count("callback failed"), 4u);
    // A throwing constructor is logged and its object used.
    auto* fresh = New<F::CallbackDerived>();
    ReadFields<BinaryReadTransfer>(bytes, fresh);
    EXPECT_FALSE(fresh->nested == nullptr);
    EXPECT_GE(world.Log().Count("constructor failed"), 1u);
}

TEST(ScriptFieldBinary, StyleIsFinishedAfterItIsRead)
{
    ScriptFieldWorld world(true);
    auto* o = New<F::StyleField>();
    o->s = mr::New<F::StyleWrapper>();
    GUIStyle& style = *reinterpret_cast<GUIStyle*>(o->s->native.m_Value);
    style.name = "button";
    style.states[1].background = 12;
    style.padding.bottom = 4;
    style.fixedHeight = 20.0f;
    const std::vector<uint8_t> bytes = WriteFields(o);
    EXPECT_EQ(bytes.size(), 356u);
    EXPECT_EQ(Hex(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12)), "06 00 00 00 62 75 74 74 6F 6E 00 00");
    auto* back = New<F::StyleField>();
    F::CallLog().clear();
    EXPECT_EQ(ReadFields<BinaryReadTransfer>(bytes, back), bytes.size());
    const GUIStyle& read = *reinterpret_cast<GUIStyle*>(back->s->native.m_Value);
    EXPECT_EQ(read.name, core::string("button"));
    EXPECT_EQ(read.states[1].background, 12);
    EXPECT_EQ(read.padding.bottom, 4);
    EXPECT_EQ(read.fixedHeight, 20.0f);
    EXPECT_TRUE(read.richText);
    EXPECT_EQ(F::CallLog(), (std::vector<std::string>{"StyleWrapper.InternalOnAfterDeserialize"}));
}

TEST(ScriptFieldBinaryRead, RefusesImpossibleCounts)
{
    ScriptFieldWorld world;
    struct Case
    {
        const char* name;
        ScriptingClassPtr klass;
        std::function<void(ScriptingObjectPtr)> fill;
        std::function<bool(ScriptingObjectPtr)> kept;
    };
    const Case cases[] = {
        {"int array", mr::ClassOf<F::IntArray>(), [](ScriptingObjectPtr o) { static_cast<F::IntArray*>(o)->a = ArrayOf<int32_t>({1}); },
            [](ScriptingObjectPtr o) { return static_cast<F::IntArray*>(o)->a[0] == 1; }},
        {"list", mr::ClassOf<F::IntList>(), [](ScriptingObjectPtr) {}, [](ScriptingObjectPtr o) { return static_cast<F::IntList*>(o)->l == nullptr; }},
        {"string", mr::ClassOf<F::Text>(), [](ScriptingObjectPtr o) { static_cast<F::Text*>(o)->s = Str("kept"); },
            [](ScriptingObjectPtr o) { return Utf8(static_cast<F::Text*>(o)->s) == "kept"; }},
        {"string array", mr::ClassOf<F::TextArray>(), [](ScriptingObjectPtr) {}, [](ScriptingObjectPtr o) { return static_cast<F::TextArray*>(o)->a == nullptr; }},
        {"reference array", mr::ClassOf<F::ReferenceArray>(), [](ScriptingObjectPtr) {},
            [](ScriptingObjectPtr o) { return static_cast<F::ReferenceArray*>(o)->a == nullptr; }},
        {"curve array", mr::ClassOf<F::CurveArray>(), [](ScriptingObjectPtr) {}, [](ScriptingObjectPtr o) { return static_cast<F::CurveArray*>(o)->a == nullptr; }},
        {"struct array", mr::ClassOf<F::PointArray>(), [](ScriptingObjectPtr) {}, [](ScriptingObjectPtr o) { return static_cast<F::PointArray*>(o)->a == nullptr; }},
        {"class list", mr::ClassOf<F::ItemList>(), [](ScriptingObjectPtr) {}, [](ScriptingObjectPtr o) { return static_cast<F::ItemList*>(o)->a == nullptr; }},
        {"fixed buffer", mr::ClassOf<F::FixedHolder>(), [](ScriptingObjectPtr o) { static_cast<F::FixedHolder*>(o)->buffers.values[0] = 5; },
            [](ScriptingObjectPtr o) { return static_cast<F::FixedHolder*>(o)->buffers.values[0] == 5; }},
    };
    for (const char* count : {"FF FF FF FF", "FF FF FF 7F", "00 00 00 40"})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + " " + count);
            world.Log().Clear();
            ScriptingObjectPtr o = Scripting::NewObjectAndConstructLogged(c.klass);
            c.fill(o);
            // The first count of the class is corrupt (a fixed holder's lead comes first).
            const std::string prefix = c.klass == mr::ClassOf<F::FixedHolder>() ? "01 00 00 00 " : "";
            ReadFields<BinaryReadTransfer>(Bytes(prefix + count + " 01 00 00 00"), o);
            EXPECT_GE(world.Log().Count("out of bounds"), 1u);
            EXPECT_TRUE(c.kept(o));
        }
    }
    // Garbage through a whole object: counts refused, nothing made from them, no crash.
    auto* everything = New<F::Everything>();
    ReadFields<BinaryReadTransfer>(std::vector<uint8_t>(600, 0xFF), everything);
    EXPECT_TRUE(everything->points == nullptr);
}
} // namespace ScriptFieldBinaryTests
