// Managed classes of the test assembly "ScriptFieldFixture.dll" for the script-field serializer's
// tests: stand-ins for the engine's value types (in the engine's layouts), value wrappers with a
// native pointer at 16, the core library's List and Dictionary shapes, the serialization
// attributes and callback interface, and script classes for each selection and transfer case.
#pragma once

#include <string>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Delegate.h"

namespace ScriptFieldFixture
{
// Every description in the fixture passes this name, including those of List and Dictionary, so
// all the classes belong to one assembly.
inline constexpr const char* kAssembly = "ScriptFieldFixture.dll";

// What the callbacks and the style hook ran, as "Class.Method", in order.
std::vector<std::string>& CallLog();
// When set, the serialization callbacks and CallbackItem's constructor throw.
inline bool g_Throw = false;

// Three floats without padding, 12 bytes in all; arrays of it rely on that stride.
struct Vector3
{
    float x, y, z;
};
struct Matrix4x4
{
    float e[16]; // column by column
};
// Four single bytes, 4 in all, where Color below holds four floats and takes 16. The two share
// member names, so only the field types tell them apart.
struct Color32
{
    uint8_t r, g, b, a;
};
struct Color
{
    float r, g, b, a;
};
// Stored as the bare integer; no text is kept with it.
struct PropertyName
{
    int32_t id;
};

// Wrappers of engine values; the constructor points them at a value of their own, which the
// wrapper gives back when it is finalized.
class CurveWrapper : public mr::Object
{
    MR_CLASS(CurveWrapper, mr::Object)
public:
    // Address of a pooled value held as an integer. It is set by ctor and zero again after
    // Finalize; the pool owns the value, so the wrapper must not delete it. It has to stay the
    // first field to keep the offset given at the top of the file.
    mr::IntPtr native;
    // An ordinary method that plays the managed constructor; C++ does not call it by itself, and
    // native is not pointed at a value until it runs.
    void ctor();
    void Finalize() override;
};
class GradientWrapper : public mr::Object
{
    MR_CLASS(GradientWrapper, mr::Object)
public:
    mr::IntPtr native;
    void ctor();
    void Finalize() override;
};
class RectOffsetWrapper : public mr::Object
{
    MR_CLASS(RectOffsetWrapper, mr::Object)
public:
    mr::IntPtr native;
    void ctor();
    void Finalize() override;
};
// The only wrapper with a hook to run after deserialization.
class StyleWrapper : public mr::Object
{
    MR_CLASS(StyleWrapper, mr::Object)
public:
    mr::IntPtr native;
    void ctor();
    void Finalize() override;
    void InternalOnAfterDeserialize();
};

// Engine-object classes for references.
class Texture : public OndrelEngine::Object
{
    MR_CLASS(Texture, OndrelEngine::Object)
};
// A sibling of Texture, so a Mesh is an engine object but does not fit a field declared as a
// Texture reference.
class Mesh : public OndrelEngine::Object
{
    MR_CLASS(Mesh, OndrelEngine::Object)
};
// Its managed name is 200 characters long.
class LongNamedObject : public OndrelEngine::Object
{
    MR_CLASS(LongNamedObject, OndrelEngine::Object)
};
// Builds the name at run time; the description of LongNamedObject uses the same function, so a
// test can compare against it without repeating the text.
std::string LongClassName();

// The count in use is _size, while _items may be longer, as in the core library's list. Code that
// fills a list directly must set both, since the constructor sets neither.
template <class T>
class List : public mr::Object
{
    MR_CLASS(List, mr::Object)
public:
    mr::Array<T> _items;
    int32_t _size;
    void ctor() {}
};
// Holds no entries; it exists so that a field can have a dictionary type.
template <class K, class V>
class Dictionary : public mr::Object
{
    MR_CLASS(Dictionary, mr::Object)
public:
    void ctor() {}
};

// A marker without data: its presence on a field is the whole message.
class SerializeField : public System::Attribute
{
    MR_CLASS(SerializeField, System::Attribute)
};
class SerializePrivateVariables : public System::Attribute
{
    MR_CLASS(SerializePrivateVariables, System::Attribute)
};
// Fixture classes are tied to this interface by their descriptions and do not inherit from it in
// C++.
class ISerializationCallbackReceiver : public virtual mr::Interface
{
public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};

class AbstractThing : public mr::Object
{
    MR_CLASS(AbstractThing, mr::Object)
public:
    virtual int32_t Kind() = 0;
};

// Serializable nested types.
struct Point
{
    int32_t x;
    int32_t y;
};
struct Buffers
{
    int32_t lead;
    // The four integers lie in the struct right after lead, so the whole is 4 + 16 = 20 bytes and
    // is copied with it.
    int32_t values[4];
};
// A struct whose only serialized member is a fixed buffer.
struct FixedHolderStruct
{
    Buffers buffers;
};
class Item : public mr::Object
{
    MR_CLASS(Item, mr::Object)
public:
    int32_t value;
    mr::String label;
    // The 5 shows that an item came from its constructor; label is left untouched.
    void ctor() { value = 5; }
};
class SelfLinked : public mr::Object
{
    MR_CLASS(SelfLinked, mr::Object)
public:
    int32_t value;
    // May be null to end a chain, or lead back to the same object, so neither the type nor the
    // data sets a limit.
    mr::Ref<SelfLinked> next;
    void ctor() {}
};
class CallbackItem : public mr::Object
{
    MR_CLASS(CallbackItem, mr::Object)
public:
    int32_t value;
    void ctor();
    // Not virtual in C++, although the description registers it as virtual for the managed side.
    void OnBeforeSerialize();
    void OnAfterDeserialize();
};

// Nine levels of nesting; Depth8's next is one too deep.
#define SCRIPT_FIELD_FIXTURE_DEPTH(N, NEXT)   \
    class Depth##NEXT;                          \
    class Depth##N : public mr::Object          \
    {                                           \
        MR_CLASS(Depth##N, mr::Object)          \
    public:                                     \
        mr::Ref<Depth##NEXT> next;              \
        Point point;                            \
        void ctor() {}                          \
    };
// Ends the chain that DeepScript starts: first leads to Depth1, each next goes one level down, and
// Depth8's next names this class.
class Depth9 : public mr::Object
{
    MR_CLASS(Depth9, mr::Object)
public:
    int32_t end;
    void ctor() {}
};
// Expanded from the deepest level upward, so the class that each next refers to is already
// complete.
SCRIPT_FIELD_FIXTURE_DEPTH(8, 9)
SCRIPT_FIELD_FIXTURE_DEPTH(7, 8)
SCRIPT_FIELD_FIXTURE_DEPTH(6, 7)
SCRIPT_FIELD_FIXTURE_DEPTH(5, 6)
SCRIPT_FIELD_FIXTURE_DEPTH(4, 5)
SCRIPT_FIELD_FIXTURE_DEPTH(3, 4)
SCRIPT_FIELD_FIXTURE_DEPTH(2, 3)
SCRIPT_FIELD_FIXTURE_DEPTH(1, 2)
#undef SCRIPT_FIELD_FIXTURE_DEPTH

enum class WideEnum : int64_t
{
    One = 1,
};
// One byte wide, so a field after it may need padding that a field after WideEnum would not.
enum class SmallEnum : uint8_t
{
    One = 1,
};

// ---- script classes ----
using Behaviour = OndrelEngine::MonoBehaviour;

// The C++ members are all public and mostly plain; visibility, attributes and flags come from the
// description in ScriptFieldFixture.cpp, so changing a case means editing it there.
class Selection : public Behaviour
{
    MR_CLASS(Selection, Behaviour)
public:
    int32_t publicField;
    int32_t serializedPrivate;
    int32_t plainPrivate;
    int32_t readOnly;
    int32_t notSerialized;
    mr::Ref<System::AsyncCallback> callback;
    mr::Ref<Dictionary<int32_t, int32_t>> dictionary;
    mr::Ref<System::IDisposable> disposable;
    mr::Ref<AbstractThing> abstractThing;
    // Its managed name is "with.dot", so it cannot be looked up under the name used here.
    int32_t dotted;
    mr::Ref<SelfLinked> linked;
    // Has the script's own type. Unlike linked above, it points at a script component, not at a
    // plain managed object.
    mr::Ref<Selection> sameObject;
    // An array whose elements are arrays themselves.
    mr::Array<mr::Array<int32_t>> jagged;
    // Calls the base version explicitly: ctor is a plain method that hides the base's, so nothing
    // chains to it automatically. The other script classes do the same.
    void ctor() { Base::ctor(); }
};
// Storage behind the static field of Selection; it is shared by all instances and keeps its value
// between tests.
inline int32_t g_SelectionStatic = 0;

class PrivateVariables : public Behaviour
{
    MR_CLASS(PrivateVariables, Behaviour)
public:
    int32_t hidden;
    void ctor() { Base::ctor(); }
};

class DeepScript : public Behaviour
{
    MR_CLASS(DeepScript, Behaviour)
public:
    mr::Ref<Depth1> first;
    void ctor() { Base::ctor(); }
};

// Pairs an eight-byte enum with a one-byte one.
class EnumScript : public Behaviour
{
    MR_CLASS(EnumScript, Behaviour)
public:
    WideEnum wide;
    SmallEnum small;
    void ctor() { Base::ctor(); }
};

class CallbackBase : public Behaviour
{
    MR_CLASS(CallbackBase, Behaviour)
public:
    int32_t baseValue;
    void ctor() { Base::ctor(); }
    void OnBeforeSerialize();
    void OnAfterDeserialize();
};
// Adds a nested receiver to a script that is itself a receiver through its base, and has fields on
// both levels of the hierarchy.
class CallbackDerived : public CallbackBase
{
    MR_CLASS(CallbackDerived, CallbackBase)
public:
    mr::Ref<CallbackItem> nested;
    int32_t ownValue;
    void ctor() { Base::ctor(); }
};

// One class per byte-image row.
class IntThenBool : public Behaviour
{
    MR_CLASS(IntThenBool, Behaviour)
public:
    int32_t i;
    // Ends the fields on a single byte, 4 + 1 = 5 bytes of data, so any padding at the end becomes
    // visible.
    bool b;
    void ctor() { Base::ctor(); }
};
class BoolThenLong : public Behaviour
{
    MR_CLASS(BoolThenLong, Behaviour)
public:
    bool b;
    // Alignment keeps this from following the bool directly in memory, so the two cannot be copied
    // as one packed block.
    int64_t l;
    void ctor() { Base::ctor(); }
};
class Text : public Behaviour
{
    MR_CLASS(Text, Behaviour)
public:
    mr::String s;
    void ctor() { Base::ctor(); }
};
class IntArray : public Behaviour
{
    MR_CLASS(IntArray, Behaviour)
public:
    mr::Array<int32_t> a;
    void ctor() { Base::ctor(); }
};
class IntList : public Behaviour
{
    MR_CLASS(IntList, Behaviour)
public:
    mr::Ref<List<int32_t>> l;
    void ctor() { Base::ctor(); }
};
class CharArray : public Behaviour
{
    MR_CLASS(CharArray, Behaviour)
public:
    mr::Array<char16_t> a;
    void ctor() { Base::ctor(); }
};
class FixedHolder : public Behaviour
{
    MR_CLASS(FixedHolder, Behaviour)
public:
    Buffers buffers;
    void ctor() { Base::ctor(); }
};
class Reference : public Behaviour
{
    MR_CLASS(Reference, Behaviour)
public:
    mr::Ref<Texture> t;
    void ctor() { Base::ctor(); }
};
class CurveField : public Behaviour
{
    MR_CLASS(CurveField, Behaviour)
public:
    mr::Ref<CurveWrapper> c;
    void ctor() { Base::ctor(); }
};
class MatrixField : public Behaviour
{
    MR_CLASS(MatrixField, Behaviour)
public:
    Matrix4x4 m;
    void ctor() { Base::ctor(); }
};
class ColorField : public Behaviour
{
    MR_CLASS(ColorField, Behaviour)
public:
    Color32 c;
    void ctor() { Base::ctor(); }
};
class StyleField : public Behaviour
{
    MR_CLASS(StyleField, Behaviour)
public:
    mr::Ref<StyleWrapper> s;
    void ctor() { Base::ctor(); }
};
class CharField : public Behaviour
{
    MR_CLASS(CharField, Behaviour)
public:
    char16_t c;
    // Follows a two-byte character, so a wrong width or a missed alignment for c shows up as a
    // wrong value here.
    int32_t after;
    void ctor() { Base::ctor(); }
};
// Two-byte elements: an odd count gives data whose length is no multiple of four, for example 3
// elements in 6 bytes.
class ShortArray : public Behaviour
{
    MR_CLASS(ShortArray, Behaviour)
public:
    mr::Array<int16_t> a;
    void ctor() { Base::ctor(); }
};

// Every generated class names its field a. TYPE is a single macro argument, so a type with a comma
// outside parentheses, such as a two-argument template, would not fit.
#define SCRIPT_FIELD_FIXTURE_ONE_FIELD(T, TYPE) \
    class T : public Behaviour                 \
    {                                          \
        MR_CLASS(T, Behaviour)                 \
    public:                                    \
        TYPE a;                                \
        void ctor() { Base::ctor(); }          \
    };
SCRIPT_FIELD_FIXTURE_ONE_FIELD(TextArray, mr::Array<mr::String>)
SCRIPT_FIELD_FIXTURE_ONE_FIELD(ReferenceArray, mr::Array<mr::Ref<Texture>>)
SCRIPT_FIELD_FIXTURE_ONE_FIELD(CurveArray, mr::Array<mr::Ref<CurveWrapper>>)
SCRIPT_FIELD_FIXTURE_ONE_FIELD(PointArray, mr::Array<Point>)
SCRIPT_FIELD_FIXTURE_ONE_FIELD(ItemList, mr::Ref<List<mr::Ref<Item>>>)
SCRIPT_FIELD_FIXTURE_ONE_FIELD(LongReference, mr::Ref<LongNamedObject>)
#undef SCRIPT_FIELD_FIXTURE_ONE_FIELD

// One field of each stored shape, for the type-tree table.
class TreeShapes : public Behaviour
{
    MR_CLASS(TreeShapes, Behaviour)
public:
    bool flag;
    uint8_t u8;
    char16_t ch;
    uint16_t u16;
    int32_t i32;
    double f64;
    mr::Array<int32_t> ints;
    mr::Ref<List<int32_t>> intList;
    mr::Array<uint8_t> bytes;
    mr::String text;
    mr::Array<mr::String> texts;
    // Color and tint put the float and the byte form of a color in the same table.
    Color color;
    Color32 tint;
    PropertyName property;
    Matrix4x4 matrix;
    mr::Ref<Texture> texture;
    mr::Ref<List<mr::Ref<Texture>>> textureList;
    Point point;
    mr::Array<Point> points;
    mr::Ref<Item> item;
    Buffers buffers;
    mr::Ref<CurveWrapper> curve;
    mr::Ref<StyleWrapper> style;
    void ctor() { Base::ctor(); }
};

// References in every place remapping looks for them.
class RefHolder : public mr::Object
{
    MR_CLASS(RefHolder, mr::Object)
public:
    int32_t count;
    mr::Ref<Texture> texture;
    void ctor() {}
};
// Texture references sit directly in the script, in an array, in a List, inside a nested object
// and inside an array of those. The first and last fields are references too, so a walk that stops
// early or loses its place misses one.
class RemapScript : public Behaviour
{
    MR_CLASS(RemapScript, Behaviour)
public:
    mr::Ref<Texture> first;
    int32_t plain;
    mr::Array<mr::Ref<Texture>> array;
    mr::Ref<List<mr::Ref<Texture>>> list;
    mr::Ref<RefHolder> holder;
    mr::Array<mr::Ref<RefHolder>> holders;
    mr::Ref<StyleWrapper> style;
    // Contains only integers, so a walk has to pass over it without changing anything and still
    // reach last.
    FixedHolderStruct fixed;
    mr::Ref<Texture> last;
    void ctor() { Base::ctor(); }
};

// One script class before and after its fields changed.
class LayoutOld : public Behaviour
{
    MR_CLASS(LayoutOld, Behaviour)
public:
    int32_t health;
    float speed;
    int16_t small;
    mr::String title;
    int32_t code;
    Vector3 position;
    mr::Array<int32_t> values;
    mr::Array<int32_t> sameLength;
    Point point;
    int32_t removed;
    mr::Ref<Texture> texture;
    mr::Array<Point> points;
    mr::Array<mr::String> names;
    Buffers buffers;
    void ctor() { Base::ctor(); }
};
// Compared by name with LayoutOld: small widens from Int16 to Int32, speed turns from float to
// integer, and code from integer to string. health and removed have no counterpart, and hp, added
// and item are new. The shared fields also change places, so matching by position would mix them
// up.
class LayoutNew : public Behaviour
{
    MR_CLASS(LayoutNew, Behaviour)
public:
    Vector3 position;
    int32_t small;
    int32_t speed;
    int32_t hp;
    mr::String title;
    mr::String code;
    mr::Ref<Texture> texture;
    mr::Array<int32_t> values;
    mr::Array<int32_t> sameLength;
    Point point;
    int32_t added;
    mr::Array<Point> points;
    mr::Array<mr::String> names;
    Buffers buffers;
    mr::Ref<Item> item;
    void ctor()
    {
        Base::ctor();
        // Set after the base constructor. LayoutOld has no such field, so a load from its data
        // that leaves the field alone keeps 42, while one that clears it gives 0.
        added = 42;
    }
};

// A script as an earlier build saved it and as it is now, for loading script components from
// files: "small" widened from Int16, "speed" and "added" new, "removed" gone, the order changed.
// "peer" names another script component of the file. Spelled out: inside a class derived from
// MonoBehaviour, a plain "Behaviour" names the engine's Behaviour base, not the alias above.
class StoredBefore : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(StoredBefore, OndrelEngine::MonoBehaviour)
public:
    int16_t small;
    mr::String title;
    int32_t count;
    mr::Array<int32_t> values;
    // Typed as the common script base, so it can refer to a script of any class.
    mr::Ref<OndrelEngine::MonoBehaviour> peer;
    int32_t removed;
    void ctor() { Base::ctor(); }
};
// Fields must be matched with StoredBefore by name: small was first there and is sixth here.
class StoredNow : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(StoredNow, OndrelEngine::MonoBehaviour)
public:
    int32_t count;
    float speed;
    mr::String title;
    mr::Array<int32_t> values;
    mr::Ref<OndrelEngine::MonoBehaviour> peer;
    int32_t small;
    int32_t added;
    void ctor()
    {
        Base::ctor();
        // Shows whether the constructor's value survives loading data in which this field is
        // absent.
        added = 42;
    }
};

// Two hundred scalar fields, Int32 and Single in turn (described one field per element).
class Scalars200 : public Behaviour
{
    MR_CLASS(Scalars200, Behaviour)
public:
    // The description assumes this layout: 8 bytes per pair with f at 4. A new member or another
    // order breaks its offsets.
    struct Pair
    {
        int32_t i;
        float f;
    };
    Pair pairs[100];
    void ctor() { Base::ctor(); }
};

// Five hundred Int32 fields "v0".."v499" (one field per element).
class Ints500 : public Behaviour
{
    MR_CLASS(Ints500, Behaviour)
public:
    // One array in C++, yet five hundred fields to the runtime; there is no managed field called
    // values.
    int32_t values[500];
    void ctor() { Base::ctor(); }
};
// A thousand Int32 fields "v0".."v999", then ten texture references "r0".."r9".
class Plain1000Refs10 : public Behaviour
{
    MR_CLASS(Plain1000Refs10, Behaviour)
public:
    int32_t values[1000];
    // Described one by one as references, so code that tracks references sees ten fields and not
    // an array.
    mr::Ref<Texture> references[10];
    void ctor() { Base::ctor(); }
};

// Every supported kind of field.
class Everything : public Behaviour
{
    MR_CLASS(Everything, Behaviour)
public:
    // The fields alternate between narrow and wide types, so a width or alignment error in one
    // field tends to disturb those after it.
    int32_t i32;
    bool flag;
    float f32;
    mr::String text;
    Vector3 position;
    uint8_t u8;
    int16_t i16;
    int64_t i64;
    char16_t ch;
    Matrix4x4 matrix;
    Color32 tint;
    int8_t i8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    double f64;
    SmallEnum smallEnum;
    mr::Array<float> floats;
    mr::Array<Vector3> positions;
    mr::Array<mr::String> names;
    mr::Ref<List<mr::String>> nameList;
    mr::Ref<Texture> texture;
    mr::Array<mr::Ref<Texture>> textures;
    mr::Ref<CurveWrapper> curve;
    mr::Ref<GradientWrapper> gradient;
    mr::Ref<RectOffsetWrapper> offset;
    mr::Array<mr::Ref<CurveWrapper>> curves;
    Point point;
    mr::Array<Point> points;
    mr::Ref<Item> item;
    mr::Ref<List<mr::Ref<Item>>> items;
    Buffers buffers;
    void ctor() { Base::ctor(); }
};
} // namespace ScriptFieldFixture

MR_DESCRIBE_TEMPLATE((class T), ScriptFieldFixture::List<T>, c)
{
    // The number after the backtick is the count of type arguments, as in managed metadata names.
    // The template runs for each T used, so List<int32_t> and List of Item references are separate
    // instances of one generic name. _items and _size are described as private.
    c.Name(ScriptFieldFixture::kAssembly, "System.Collections.Generic", "List`1").GenericInstance({mr::StorageClassOf<T>()});
    MR_FIELD(c, _items, mr::Private);
    MR_FIELD(c, _size, mr::Private);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE_TEMPLATE((class... A), ScriptFieldFixture::Dictionary<A...>, c)
{
    // The pack expands to the storage classes of the key and the value, in that order, which
    // matches the 2 in the name. Since no fields are described, an instance shows its type
    // arguments but no contents.
    c.Name(ScriptFieldFixture::kAssembly, "System.Collections.Generic", "Dictionary`2").GenericInstance({mr::StorageClassOf<A>()...});
    MR_CTOR(c, ctor);
}
