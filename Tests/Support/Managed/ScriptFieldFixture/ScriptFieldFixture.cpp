/*
 * Implements the fixture's native side and describes its classes to the managed runtime. The
 * wrapper classes borrow native values from a pool kept per value type: the constructor takes one,
 * the finalizer resets it and hands it back. Serialization callbacks append to one shared log and
 * throw when the shared flag is set. The rest registers names, attributes and fields; large
 * classes do this in loops that compute offsets into a plain array, so those loops and the array
 * layouts in the header must change together.
 */
#include "Tests/Support/Managed/ScriptFieldFixture/ScriptFieldFixture.h"

#include <deque>
#include <mutex>
#include <string>

#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"

namespace ScriptFieldFixture
{
// Hands out the log itself and not a copy, so a caller can both read and clear it. Nothing in the
// fixture clears it: entries from an earlier test stay until the caller removes them.
std::vector<std::string>& CallLog()
{
    static std::vector<std::string> log;
    return log;
}

namespace
{
// The native values of one kind: a wrapper takes one in its constructor and gives it back, reset,
// when it is finalized, so the values stay as many as the wrappers alive at once. They stay in a
// container that lives as long as the program, where the leak checker sees them (it does not look
// into the collected heap that holds the wrappers).
template <class T>
class FixtureNativeValues
{
public:
    // Returns a value as an integer address. A recycled value comes first, and the pool grows only
    // when the free list is empty: three wrappers alive at once need three values, and a fourth
    // built after one was finalized reuses that one.
    static intptr_t Take()
    {
        FixtureNativeValues& self = Instance();
        std::lock_guard<std::mutex> lock(self.m_Lock);
        // The address is handed out for long use, so growth must not move older values. A deque
        // keeps references to its elements valid on emplace_back; a vector would move them when it
        // reallocates.
        if (self.m_Free.empty())
            return reinterpret_cast<intptr_t>(&self.m_Values.emplace_back());
        T* value = self.m_Free.back();
        self.m_Free.pop_back();
        return reinterpret_cast<intptr_t>(value);
    }
    // Resets the value to a default-constructed T before it can be taken again, so a new wrapper
    // never sees what the last one stored.
    static void Give(mr::IntPtr& native)
    {
        T* value = reinterpret_cast<T*>(native.m_Value);
        // Cleared in the wrapper's own field, since native is passed by reference. A second call
        // for the same wrapper then finds zero and stops; otherwise the value would enter the free
        // list twice and two wrappers could share it.
        native.m_Value = 0;
        // Zero also covers a wrapper whose constructor never took a value.
        if (value == nullptr)
            return;
        *value = T();
        // The reset above needs no lock: until it is pushed below, the value is not in the free
        // list and Take cannot return it.
        FixtureNativeValues& self = Instance();
        std::lock_guard<std::mutex> lock(self.m_Lock);
        self.m_Free.push_back(value);
    }

private:
    // There is one pool for each T, so a value taken as an AnimationCurve must be given back
    // through the same instantiation.
    static FixtureNativeValues& Instance()
    {
        // Allocated once and never deleted, so the pool is not torn down with the other statics
        // and a wrapper finalized late in shutdown can still return its value. Initialization of a
        // local static is thread-safe by the language.
        static FixtureNativeValues* s_Values = new FixtureNativeValues();
        return *s_Values;
    }
    // Guards both containers below.
    std::mutex m_Lock;
    // Owns every value ever created and never shrinks, as Give only adds to the free list.
    std::deque<T> m_Values;
    // Non-owning pointers into m_Values, used as a stack: the value returned last is taken first.
    std::vector<T*> m_Free;
};

// Takes the class name from the object and not from the C++ method that called. A CallbackDerived
// runs the code in CallbackBase, yet is logged as "CallbackDerived.OnBeforeSerialize".
void RecordFixtureCall(mr::Object* self, const char* method)
{
    // Logged before the throw, so a call that fails still leaves its entry.
    CallLog().push_back(std::string(self->GetClass()->m_Name) + "." + method);
    if (g_Throw)
        mr::Throw<System::InvalidOperationException>(u"callback failed"_ms);
}
} // namespace

// Overwrites native without giving back an earlier value, so it must run once per object. The type
// argument here and in Finalize has to be the same, because Give casts the address back to that
// type; the three wrappers below follow the same pattern.
void CurveWrapper::ctor()
{
    native.m_Value = FixtureNativeValues<AnimationCurve>::Take();
}
// Leaves native at zero, so a repeated call has no effect.
void CurveWrapper::Finalize()
{
    FixtureNativeValues<AnimationCurve>::Give(native);
}
void GradientWrapper::ctor()
{
    native.m_Value = FixtureNativeValues<Gradient>::Take();
}
void GradientWrapper::Finalize()
{
    FixtureNativeValues<Gradient>::Give(native);
}
void RectOffsetWrapper::ctor()
{
    native.m_Value = FixtureNativeValues<RectOffset>::Take();
}
void RectOffsetWrapper::Finalize()
{
    FixtureNativeValues<RectOffset>::Give(native);
}
void StyleWrapper::ctor()
{
    native.m_Value = FixtureNativeValues<GUIStyle>::Take();
}
// The GUIStyle is replaced by a default one on return, which also releases whatever the old style
// held.
void StyleWrapper::Finalize()
{
    FixtureNativeValues<GUIStyle>::Give(native);
}
// Writes a fixed text, so the log shows the C++ name "StyleWrapper" and not the managed name
// "GUIStyle". It does not go through RecordFixtureCall and therefore does not throw when g_Throw
// is set.
void StyleWrapper::InternalOnAfterDeserialize()
{
    CallLog().push_back("StyleWrapper.InternalOnAfterDeserialize");
}

// The value 3 tells an item whose constructor ran from one that is merely zeroed. It is assigned
// before the throw, so it is already in place when construction fails.
void CallbackItem::ctor()
{
    value = 3;
    if (g_Throw)
        mr::Throw<System::InvalidOperationException>(u"constructor failed"_ms);
}
// CallbackItem and CallbackBase share the recorder, so entries of a nested item and of the script
// around it land in one log in the order of the calls.
void CallbackItem::OnBeforeSerialize()
{
    RecordFixtureCall(this, "OnBeforeSerialize");
}
void CallbackItem::OnAfterDeserialize()
{
    RecordFixtureCall(this, "OnAfterDeserialize");
}
// CallbackDerived declares no callbacks of its own and relies on these two.
void CallbackBase::OnBeforeSerialize()
{
    RecordFixtureCall(this, "OnBeforeSerialize");
}
void CallbackBase::OnAfterDeserialize()
{
    RecordFixtureCall(this, "OnAfterDeserialize");
}
} // namespace ScriptFieldFixture

using namespace ScriptFieldFixture;

MR_DESCRIBE_VALUE(ScriptFieldFixture::Vector3, c)
{
    c.Name(kAssembly, "FieldFixture", "Vector3");
    MR_FIELD(c, x, mr::Public);
    MR_FIELD(c, y, mr::Public);
    MR_FIELD(c, z, mr::Public);
}
MR_DESCRIBE_VALUE(ScriptFieldFixture::Matrix4x4, c)
{
    // eRC lies at index R + 4C.
    static const char* const kNames[16] = {"e00", "e10", "e20", "e30", "e01", "e11", "e21", "e31", "e02", "e12", "e22", "e32", "e03", "e13",
        "e23", "e33"};
    c.Name(kAssembly, "FieldFixture", "Matrix4x4");
    // Describes the array as sixteen separate float fields. The null member pointer only supplies
    // the field's type; the place comes from the offset, four bytes per float. For example e12 is
    // name 1 + 4 * 2 = 9 and lies 36 bytes into e.
    for (size_t i = 0; i < 16; ++i)
        c.Field(kNames[i], static_cast<float ScriptFieldFixture::Matrix4x4::*>(nullptr), MR_OFFSETOF(c, e) + 4 * i, mr::Public);
}
MR_DESCRIBE_VALUE(ScriptFieldFixture::Color32, c)
{
    c.Name(kAssembly, "FieldFixture", "Color32");
    MR_FIELD(c, r, mr::Public);
    MR_FIELD(c, g, mr::Public);
    MR_FIELD(c, b, mr::Public);
    MR_FIELD(c, a, mr::Public);
}
MR_DESCRIBE_VALUE(ScriptFieldFixture::Color, c)
{
    c.Name(kAssembly, "FieldFixture", "Color");
    MR_FIELD(c, r, mr::Public);
    MR_FIELD(c, g, mr::Public);
    MR_FIELD(c, b, mr::Public);
    MR_FIELD(c, a, mr::Public);
}
// The id is private and has no attribute, so reading this type needs a rule of its own, not the
// rule for public fields.
MR_DESCRIBE_VALUE(ScriptFieldFixture::PropertyName, c)
{
    c.Name(kAssembly, "FieldFixture", "PropertyName");
    MR_FIELD(c, id, mr::Private);
}
// The managed name is "AnimationCurve", not the C++ class name; code that looks classes up by name
// finds the wrapper as the engine's type. The other wrappers are renamed in the same way.
MR_DESCRIBE(CurveWrapper, c)
{
    // HasFinalizer goes with the Finalize method described below: the native value returns to its
    // pool only if the finalizer runs.
    c.Name(kAssembly, "FieldFixture", "AnimationCurve").HasFinalizer();
    MR_FIELD(c, native, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
}
MR_DESCRIBE(GradientWrapper, c)
{
    c.Name(kAssembly, "FieldFixture", "Gradient").HasFinalizer();
    MR_FIELD(c, native, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
}
MR_DESCRIBE(RectOffsetWrapper, c)
{
    c.Name(kAssembly, "FieldFixture", "RectOffset").HasFinalizer();
    MR_FIELD(c, native, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
}
MR_DESCRIBE(StyleWrapper, c)
{
    c.Name(kAssembly, "FieldFixture", "GUIStyle").HasFinalizer();
    MR_FIELD(c, native, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    // Registered as a private, non-virtual method, apart from the callback interface, so a caller
    // has to look for it by name on this class.
    MR_METHOD(c, InternalOnAfterDeserialize, mr::Private);
}
// No constructor or fields are described: the fixture uses this class as the target type of
// references.
MR_DESCRIBE(Texture, c)
{
    c.Name(kAssembly, "FieldFixture", "Texture");
}
MR_DESCRIBE(Mesh, c)
{
    c.Name(kAssembly, "FieldFixture", "Mesh");
}
// "Long" has 4 characters and 196 more follow, which makes 200.
std::string ScriptFieldFixture::LongClassName()
{
    return "Long" + std::string(196, 'N');
}
MR_DESCRIBE(LongNamedObject, c)
{
    // Static, so the characters behind c_str() live as long as the program and the pointer given
    // to Name cannot dangle.
    static const std::string name = LongClassName();
    c.Name(kAssembly, "FieldFixture", name.c_str());
}
MR_DESCRIBE(ScriptFieldFixture::SerializeField, c)
{
    c.Name(kAssembly, "FieldFixture", "SerializeField");
}
MR_DESCRIBE(ScriptFieldFixture::SerializePrivateVariables, c)
{
    c.Name(kAssembly, "FieldFixture", "SerializePrivateVariables");
}
// Receivers are linked to this interface in their descriptions, so the two method names here must
// match the ones the receivers register.
MR_DESCRIBE_INTERFACE(ScriptFieldFixture::ISerializationCallbackReceiver, c)
{
    c.Name(kAssembly, "FieldFixture", "ISerializationCallbackReceiver");
    MR_METHOD(c, OnBeforeSerialize, mr::Public).Virtual();
    MR_METHOD(c, OnAfterDeserialize, mr::Public).Virtual();
}
// Has no described constructor because the C++ class has a pure virtual method and cannot be
// created.
MR_DESCRIBE(AbstractThing, c)
{
    c.Name(kAssembly, "FieldFixture", "AbstractThing").Serializable();
    MR_METHOD(c, Kind, mr::Public).Virtual();
}
MR_DESCRIBE_VALUE(Point, c)
{
    c.Name(kAssembly, "FieldFixture", "Point").Serializable();
    MR_FIELD(c, x, mr::Public);
    MR_FIELD(c, y, mr::Public);
}
MR_DESCRIBE_VALUE(Buffers, c)
{
    c.Name(kAssembly, "FieldFixture", "Buffers").Serializable();
    MR_FIELD(c, lead, mr::Public);
    // Described as a fixed buffer, that is four integers stored inside the struct, not as a
    // reference to an array object.
    MR_FIXED_BUFFER(c, values, mr::Public);
}
MR_DESCRIBE_VALUE(FixedHolderStruct, c)
{
    c.Name(kAssembly, "FieldFixture", "FixedHolderStruct").Serializable();
    MR_FIELD(c, buffers, mr::Public);
}
MR_DESCRIBE(RefHolder, c)
{
    c.Name(kAssembly, "FieldFixture", "RefHolder").Serializable();
    MR_FIELD(c, count, mr::Public);
    MR_FIELD(c, texture, mr::Public);
    MR_CTOR(c, ctor);
}
MR_DESCRIBE(Item, c)
{
    c.Name(kAssembly, "FieldFixture", "Item").Serializable();
    MR_FIELD(c, value, mr::Public);
    MR_FIELD(c, label, mr::Public);
    MR_CTOR(c, ctor);
}
// The next field has the class's own type, so following field types from here never ends without a
// depth limit.
MR_DESCRIBE(SelfLinked, c)
{
    c.Name(kAssembly, "FieldFixture", "SelfLinked").Serializable();
    MR_FIELD(c, value, mr::Public);
    MR_FIELD(c, next, mr::Public);
    MR_CTOR(c, ctor);
}
MR_DESCRIBE(CallbackItem, c)
{
    // The C++ class does not derive from the interface; the relation exists only in this
    // description. Callers therefore reach the callbacks through the methods registered below and
    // not through a C++ cast to the interface.
    c.Name(kAssembly, "FieldFixture", "CallbackItem").Serializable().ImplementsMetadataOnly<ScriptFieldFixture::ISerializationCallbackReceiver>();
    MR_FIELD(c, value, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnBeforeSerialize, mr::Public).Virtual();
    MR_METHOD(c, OnAfterDeserialize, mr::Public).Virtual();
}

// The number is pasted into the class name and turned into text for the managed name, so N = 3
// describes Depth3 as "Depth3". Both must stay in step with the class macro in the header.
#define SCRIPT_FIELD_FIXTURE_DESCRIBE_DEPTH(N)                     \
    MR_DESCRIBE(Depth##N, c)                                       \
    {                                                              \
        c.Name(kAssembly, "FieldFixture", "Depth" #N).Serializable(); \
        MR_FIELD(c, next, mr::Public);                             \
        MR_FIELD(c, point, mr::Public);                            \
        MR_CTOR(c, ctor);                                          \
    }
// Only the levels that have next and point go through the macro. Depth9 ends the chain with a
// single integer and is described by hand.
SCRIPT_FIELD_FIXTURE_DESCRIBE_DEPTH(1)
SCRIPT_FIELD_FIXTURE_DESCRIBE_DEPTH(2)
SCRIPT_FIELD_FIXTURE_DESCRIBE_DEPTH(3)
SCRIPT_FIELD_FIXTURE_DESCRIBE_DEPTH(4)
SCRIPT_FIELD_FIXTURE_DESCRIBE_DEPTH(5)
SCRIPT_FIELD_FIXTURE_DESCRIBE_DEPTH(6)
SCRIPT_FIELD_FIXTURE_DESCRIBE_DEPTH(7)
SCRIPT_FIELD_FIXTURE_DESCRIBE_DEPTH(8)
#undef SCRIPT_FIELD_FIXTURE_DESCRIBE_DEPTH
MR_DESCRIBE(Depth9, c)
{
    c.Name(kAssembly, "FieldFixture", "Depth9").Serializable();
    MR_FIELD(c, end, mr::Public);
    MR_CTOR(c, ctor);
}
// The two enums differ in their underlying type, eight bytes here and one byte in SmallEnum, so a
// stored enum's width must come from the type.
MR_DESCRIBE_ENUM(WideEnum, c)
{
    c.Name(kAssembly, "FieldFixture", "WideEnum").Value("One", WideEnum::One);
}
MR_DESCRIBE_ENUM(SmallEnum, c)
{
    c.Name(kAssembly, "FieldFixture", "SmallEnum").Value("One", SmallEnum::One);
}

// Each field varies one property that decides selection: visibility, attribute, flag, storage or
// type. The names are part of the cases, so a renamed member also changes the managed name.
MR_DESCRIBE(Selection, c)
{
    c.Name(kAssembly, "FieldFixture", "Selection");
    MR_FIELD(c, publicField, mr::Public);
    // Differs from plainPrivate only in the attribute, so the pair isolates its effect.
    MR_FIELD(c, serializedPrivate, mr::Private).Attr<ScriptFieldFixture::SerializeField>();
    MR_FIELD(c, plainPrivate, mr::Private);
    // The init-only flag exists only in the description; the C++ member is an ordinary integer.
    MR_FIELD(c, readOnly, mr::Public | mr::kFieldInitOnly);
    MR_FIELD(c, notSerialized, mr::Public).NonSerialized();
    // A static field has no place in the object, so it is registered with the address of a global
    // and not with an offset.
    c.StaticField("staticField", &g_SelectionStatic, mr::Public);
    // The next four fields are public, and it is their type that sets them apart: a delegate, a
    // generic dictionary, an interface and an abstract class.
    MR_FIELD(c, callback, mr::Public);
    MR_FIELD(c, dictionary, mr::Public);
    MR_FIELD(c, disposable, mr::Public);
    MR_FIELD(c, abstractThing, mr::Public);
    // A name with a dot cannot be a C++ identifier, so the field is registered directly, with the
    // member pointer giving the type and the offset giving the place.
    c.Field("with.dot", &Selection::dotted, MR_OFFSETOF(c, dotted), mr::Public);
    MR_FIELD(c, linked, mr::Public);
    MR_FIELD(c, sameObject, mr::Public);
    MR_FIELD(c, jagged, mr::Public);
    MR_CTOR(c, ctor);
}
MR_DESCRIBE(PrivateVariables, c)
{
    // The attribute sits on the class, while the private field below has none, so only the
    // class-level rule can select it.
    c.Name(kAssembly, "FieldFixture", "PrivateVariables").Attr<ScriptFieldFixture::SerializePrivateVariables>();
    MR_FIELD(c, hidden, mr::Private);
    MR_CTOR(c, ctor);
}
MR_DESCRIBE(DeepScript, c)
{
    c.Name(kAssembly, "FieldFixture", "DeepScript");
    MR_FIELD(c, first, mr::Public);
    MR_CTOR(c, ctor);
}
MR_DESCRIBE(EnumScript, c)
{
    c.Name(kAssembly, "FieldFixture", "EnumScript");
    MR_FIELD(c, wide, mr::Public);
    MR_FIELD(c, small, mr::Public);
    MR_CTOR(c, ctor);
}
MR_DESCRIBE(CallbackBase, c)
{
    // Only the base names the interface. CallbackDerived adds neither interface nor callbacks to
    // its description, so a search from the derived class has to include its base.
    c.Name(kAssembly, "FieldFixture", "CallbackBase").ImplementsMetadataOnly<ScriptFieldFixture::ISerializationCallbackReceiver>();
    MR_FIELD(c, baseValue, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnBeforeSerialize, mr::Public).Virtual();
    MR_METHOD(c, OnAfterDeserialize, mr::Public).Virtual();
}
MR_DESCRIBE(CallbackDerived, c)
{
    c.Name(kAssembly, "FieldFixture", "CallbackDerived");
    MR_FIELD(c, nested, mr::Public);
    MR_FIELD(c, ownValue, mr::Public);
    MR_CTOR(c, ctor);
}

// The variable part holds whole statements with their semicolons. Commas inside MR_FIELD's
// parentheses do not matter, and others are rejoined by __VA_ARGS__. The class name also becomes
// the managed name.
#define SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(T, ...)        \
    MR_DESCRIBE(T, c)                                    \
    {                                                    \
        c.Name(kAssembly, "FieldFixture", #T);           \
        __VA_ARGS__                                      \
        MR_CTOR(c, ctor);                                \
    }
// Fields are listed in the order the header declares them. In rows such as MR_FIELD(c, c, ...) the
// first c is the class builder and the second is the member.
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(IntThenBool, MR_FIELD(c, i, mr::Public); MR_FIELD(c, b, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(BoolThenLong, MR_FIELD(c, b, mr::Public); MR_FIELD(c, l, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(Text, MR_FIELD(c, s, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(IntArray, MR_FIELD(c, a, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(IntList, MR_FIELD(c, l, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(CharArray, MR_FIELD(c, a, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(FixedHolder, MR_FIELD(c, buffers, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(Reference, MR_FIELD(c, t, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(CurveField, MR_FIELD(c, c, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(MatrixField, MR_FIELD(c, m, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(ColorField, MR_FIELD(c, c, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(StyleField, MR_FIELD(c, s, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(CharField, MR_FIELD(c, c, mr::Public); MR_FIELD(c, after, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(ShortArray, MR_FIELD(c, a, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(TextArray, MR_FIELD(c, a, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(ReferenceArray, MR_FIELD(c, a, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(CurveArray, MR_FIELD(c, a, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(PointArray, MR_FIELD(c, a, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(ItemList, MR_FIELD(c, a, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(LongReference, MR_FIELD(c, a, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(Everything, MR_FIELD(c, i32, mr::Public); MR_FIELD(c, flag, mr::Public); MR_FIELD(c, f32, mr::Public);
    MR_FIELD(c, text, mr::Public); MR_FIELD(c, position, mr::Public); MR_FIELD(c, u8, mr::Public); MR_FIELD(c, i16, mr::Public);
    MR_FIELD(c, i64, mr::Public); MR_FIELD(c, ch, mr::Public); MR_FIELD(c, matrix, mr::Public); MR_FIELD(c, tint, mr::Public);
    MR_FIELD(c, i8, mr::Public); MR_FIELD(c, u16, mr::Public); MR_FIELD(c, u32, mr::Public); MR_FIELD(c, u64, mr::Public);
    MR_FIELD(c, f64, mr::Public); MR_FIELD(c, smallEnum, mr::Public); MR_FIELD(c, floats, mr::Public); MR_FIELD(c, positions, mr::Public);
    MR_FIELD(c, names, mr::Public); MR_FIELD(c, nameList, mr::Public); MR_FIELD(c, texture, mr::Public); MR_FIELD(c, textures, mr::Public);
    MR_FIELD(c, curve, mr::Public); MR_FIELD(c, gradient, mr::Public); MR_FIELD(c, offset, mr::Public); MR_FIELD(c, curves, mr::Public);
    MR_FIELD(c, point, mr::Public); MR_FIELD(c, points, mr::Public); MR_FIELD(c, item, mr::Public); MR_FIELD(c, items, mr::Public);
    MR_FIELD(c, buffers, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(TreeShapes, MR_FIELD(c, flag, mr::Public); MR_FIELD(c, u8, mr::Public); MR_FIELD(c, ch, mr::Public);
    MR_FIELD(c, u16, mr::Public); MR_FIELD(c, i32, mr::Public); MR_FIELD(c, f64, mr::Public); MR_FIELD(c, ints, mr::Public);
    MR_FIELD(c, intList, mr::Public); MR_FIELD(c, bytes, mr::Public); MR_FIELD(c, text, mr::Public); MR_FIELD(c, texts, mr::Public);
    MR_FIELD(c, color, mr::Public); MR_FIELD(c, tint, mr::Public); MR_FIELD(c, property, mr::Public); MR_FIELD(c, matrix, mr::Public);
    MR_FIELD(c, texture, mr::Public); MR_FIELD(c, textureList, mr::Public); MR_FIELD(c, point, mr::Public); MR_FIELD(c, points, mr::Public);
    MR_FIELD(c, item, mr::Public); MR_FIELD(c, buffers, mr::Public); MR_FIELD(c, curve, mr::Public); MR_FIELD(c, style, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(RemapScript, MR_FIELD(c, first, mr::Public); MR_FIELD(c, plain, mr::Public); MR_FIELD(c, array, mr::Public);
    MR_FIELD(c, list, mr::Public); MR_FIELD(c, holder, mr::Public); MR_FIELD(c, holders, mr::Public); MR_FIELD(c, style, mr::Public);
    MR_FIELD(c, fixed, mr::Public); MR_FIELD(c, last, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(LayoutOld, MR_FIELD(c, health, mr::Public); MR_FIELD(c, speed, mr::Public); MR_FIELD(c, small, mr::Public);
    MR_FIELD(c, title, mr::Public); MR_FIELD(c, code, mr::Public); MR_FIELD(c, position, mr::Public); MR_FIELD(c, values, mr::Public);
    MR_FIELD(c, sameLength, mr::Public); MR_FIELD(c, point, mr::Public); MR_FIELD(c, removed, mr::Public); MR_FIELD(c, texture, mr::Public);
    MR_FIELD(c, points, mr::Public); MR_FIELD(c, names, mr::Public); MR_FIELD(c, buffers, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(LayoutNew, MR_FIELD(c, position, mr::Public); MR_FIELD(c, small, mr::Public); MR_FIELD(c, speed, mr::Public);
    MR_FIELD(c, hp, mr::Public); MR_FIELD(c, title, mr::Public); MR_FIELD(c, code, mr::Public); MR_FIELD(c, texture, mr::Public);
    MR_FIELD(c, values, mr::Public); MR_FIELD(c, sameLength, mr::Public); MR_FIELD(c, point, mr::Public); MR_FIELD(c, added, mr::Public);
    MR_FIELD(c, points, mr::Public); MR_FIELD(c, names, mr::Public); MR_FIELD(c, buffers, mr::Public); MR_FIELD(c, item, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(StoredBefore, MR_FIELD(c, small, mr::Public); MR_FIELD(c, title, mr::Public); MR_FIELD(c, count, mr::Public);
    MR_FIELD(c, values, mr::Public); MR_FIELD(c, peer, mr::Public); MR_FIELD(c, removed, mr::Public);)
SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW(StoredNow, MR_FIELD(c, count, mr::Public); MR_FIELD(c, speed, mr::Public); MR_FIELD(c, title, mr::Public);
    MR_FIELD(c, values, mr::Public); MR_FIELD(c, peer, mr::Public); MR_FIELD(c, small, mr::Public); MR_FIELD(c, added, mr::Public);)
#undef SCRIPT_FIELD_FIXTURE_DESCRIBE_ROW

MR_DESCRIBE(Scalars200, c)
{
    // Built once and kept for the program's life, so the name pointers passed below stay valid.
    // The order is "int0", "float0", "int1", "float1", so pair i has its names at 2 * i and 2 * i
    // + 1.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (int i = 0; i < 100; ++i)
        {
            out.push_back("int" + std::to_string(i));
            out.push_back("float" + std::to_string(i));
        }
        return out;
    }();
    c.Name(kAssembly, "FieldFixture", "Scalars200");
    // Each pair takes 8 bytes, the integer first and the float 4 bytes later. For i = 3 the names
    // are entries 6 and 7, "int3" and "float3", at 24 and 28 bytes into pairs.
    for (size_t i = 0; i < 100; ++i)
    {
        c.Field(names[2 * i].c_str(), static_cast<int32_t Scalars200::*>(nullptr), MR_OFFSETOF(c, pairs) + 8 * i, mr::Public);
        c.Field(names[2 * i + 1].c_str(), static_cast<float Scalars200::*>(nullptr), MR_OFFSETOF(c, pairs) + 8 * i + 4, mr::Public);
    }
    MR_CTOR(c, ctor);
}

namespace
{
// "prefix0" .. "prefix<count - 1>", kept for the program's life.
const std::vector<std::string>& FixtureFieldNames(const char* prefix, int count)
{
    // A deque, because callers keep references to lists already made. Plain1000Refs10 asks for a
    // second list while holding the first, and adding to a vector could move the first one.
    static std::deque<std::vector<std::string>> all;
    // Every call adds a new list, even for a prefix and count used before, so callers hold the
    // result in a static and call once.
    std::vector<std::string>& names = all.emplace_back();
    for (int i = 0; i < count; ++i)
        names.push_back(prefix + std::to_string(i));
    // Take name pointers only from the finished list: while it grows, its strings can move, and a
    // short string keeps its characters inside itself.
    return names;
}
} // namespace

MR_DESCRIBE(Ints500, c)
{
    // A reference, not a copy: the strings stay in the helper's own storage.
    static const std::vector<std::string>& names = FixtureFieldNames("v", 500);
    c.Name(kAssembly, "FieldFixture", "Ints500");
    // The last field, "v499", lies 4 * 499 = 1996 bytes into values. The bound must equal the
    // array's length in the header.
    for (size_t i = 0; i < 500; ++i)
        c.Field(names[i].c_str(), static_cast<int32_t Ints500::*>(nullptr), MR_OFFSETOF(c, values) + 4 * i, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Plain1000Refs10, c)
{
    // These integers and the texture references use different prefixes, so no two fields of the
    // class share a name.
    static const std::vector<std::string>& values = FixtureFieldNames("v", 1000);
    static const std::vector<std::string>& references = FixtureFieldNames("r", 10);
    c.Name(kAssembly, "FieldFixture", "Plain1000Refs10");
    for (size_t i = 0; i < 1000; ++i)
        c.Field(values[i].c_str(), static_cast<int32_t Plain1000Refs10::*>(nullptr), MR_OFFSETOF(c, values) + 4 * i, mr::Public);
    // The step is the size of the reference type, not the 4 bytes used for the integers, so "r2"
    // lies two references into the array.
    for (size_t i = 0; i < 10; ++i)
        c.Field(references[i].c_str(), static_cast<mr::Ref<Texture> Plain1000Refs10::*>(nullptr),
            MR_OFFSETOF(c, references) + sizeof(mr::Ref<Texture>) * i, mr::Public);
    MR_CTOR(c, ctor);
}
