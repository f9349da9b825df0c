// The common string buffer: one read-only block of the type and field names that serialized type
// trees refer to by offset (the order and text are part of the file format), and the hash table
// that finds a buffer string by content. The table is built at start-up and read-only afterwards:
// any thread may call Find without a lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"

// Counts every character and terminator, the final empty string's included: that string starts at
// 1093, so the size is 1094. A static_assert in the source file compares it with the array. Adding
// or removing a name changes this value, the string count and the offset constants together.
inline constexpr size_t kCommonStringBufferSize = 1094;
// The table's constructor steps through exactly this many strings. A larger value would make it
// read past the buffer, and a smaller one would leave the last strings impossible to find by
// content.
inline constexpr int kCommonStringCount = 105;

// 105 NUL-terminated strings back to back; the last is the empty string at offset 1093.
inline constexpr char CommonStringBuffer[kCommonStringBufferSize] =
    "AABB\0"
    "AnimationClip\0"
    "AnimationCurve\0"
    "AnimationState\0"
    "Array\0"
    "Base\0"
    "BitField\0"
    "bitset\0"
    "bool\0"
    "char\0"
    "ColorRGBA\0"
    "Component\0"
    "data\0"
    "deque\0"
    "double\0"
    "dynamic_array\0"
    "FastPropertyName\0"
    "first\0"
    "float\0"
    "Font\0"
    "GameObject\0"
    "Generic Mono\0"
    "GradientNEW\0"
    "GUID\0"
    "GUIStyle\0"
    "int\0"
    "list\0"
    "long long\0"
    "map\0"
    "Matrix4x4f\0"
    "MdFour\0"
    "MonoBehaviour\0"
    "MonoScript\0"
    "m_ByteSize\0"
    "m_Curve\0"
    "m_EditorClassIdentifier\0"
    "m_EditorHideFlags\0"
    "m_Enabled\0"
    "m_ExtensionPtr\0"
    "m_GameObject\0"
    "m_Index\0"
    "m_IsArray\0"
    "m_IsStatic\0"
    "m_MetaFlag\0"
    "m_Name\0"
    "m_ObjectHideFlags\0"
    "m_PrefabInternal\0"
    "m_PrefabParentObject\0"
    "m_Script\0"
    "m_StaticEditorFlags\0"
    "m_Type\0"
    "m_Version\0"
    "Object\0"
    "pair\0"
    "PPtr<Component>\0"
    "PPtr<GameObject>\0"
    "PPtr<Material>\0"
    "PPtr<MonoBehaviour>\0"
    "PPtr<MonoScript>\0"
    "PPtr<Object>\0"
    "PPtr<Prefab>\0"
    "PPtr<Sprite>\0"
    "PPtr<TextAsset>\0"
    "PPtr<Texture>\0"
    "PPtr<Texture2D>\0"
    "PPtr<Transform>\0"
    "Prefab\0"
    "Quaternionf\0"
    "Rectf\0"
    "RectInt\0"
    "RectOffset\0"
    "second\0"
    "set\0"
    "short\0"
    "size\0"
    "SInt16\0"
    "SInt32\0"
    "SInt64\0"
    "SInt8\0"
    "staticvector\0"
    "string\0"
    "TextAsset\0"
    "TextMesh\0"
    "Texture\0"
    "Texture2D\0"
    "Transform\0"
    "TypelessData\0"
    "UInt16\0"
    "UInt32\0"
    "UInt64\0"
    "UInt8\0"
    "unsigned int\0"
    "unsigned long long\0"
    "unsigned short\0"
    "vector\0"
    "Vector2f\0"
    "Vector3f\0"
    "Vector4f\0"
    "m_ScriptingClassIdentifier\0"
    "Gradient\0"
    "Type*\0"
    "int2_storage\0"
    "int3_storage\0"
    "BoundsInt\0"
    ;

// Tests the address, not the text: a "bool" held in some other array gives false, and so does
// null. A pointer into the middle of a string gives true, so CommonStringBuffer + 9, which reads
// "ationClip", counts as common and Find hands it back unchanged. The buffer is an inline variable
// with one address for the program, so the test agrees between source files.
inline bool IsCommonString(const char* text)
{
    // Compared as integers, since ordering pointers into unrelated arrays has no specified result.
    const uintptr_t p = reinterpret_cast<uintptr_t>(text);
    const uintptr_t start = reinterpret_cast<uintptr_t>(CommonStringBuffer);
    // The end is exclusive: offset 1093, the empty string, is inside and 1094 is not.
    return p >= start && p < start + kCommonStringBufferSize;
}

// Pointers into the buffer, the names transfer routines pass as type and field names.
namespace CommonString
{
// Each offset below is the previous one plus the previous string's length plus 1 for its
// terminator. The compiler does not compare these numbers with the text, so a name inserted in the
// buffer means recomputing every offset after it. The constants follow the order of the strings.
inline constexpr const char* k_AABB = CommonStringBuffer + 0;
// "AABB" has 4 characters and a terminator, hence 0 + 4 + 1 = 5.
inline constexpr const char* k_AnimationClip = CommonStringBuffer + 5;
inline constexpr const char* k_AnimationCurve = CommonStringBuffer + 19;
inline constexpr const char* k_AnimationState = CommonStringBuffer + 34;
inline constexpr const char* k_Array = CommonStringBuffer + 49;
inline constexpr const char* k_Base = CommonStringBuffer + 55;
inline constexpr const char* k_BitField = CommonStringBuffer + 60;
inline constexpr const char* k_bitset = CommonStringBuffer + 69;
inline constexpr const char* k_bool = CommonStringBuffer + 76;
inline constexpr const char* k_char = CommonStringBuffer + 81;
inline constexpr const char* k_ColorRGBA = CommonStringBuffer + 86;
inline constexpr const char* k_Component = CommonStringBuffer + 96;
inline constexpr const char* k_data = CommonStringBuffer + 106;
inline constexpr const char* k_deque = CommonStringBuffer + 111;
inline constexpr const char* k_double = CommonStringBuffer + 117;
inline constexpr const char* k_dynamic_array = CommonStringBuffer + 124;
inline constexpr const char* k_FastPropertyName = CommonStringBuffer + 138;
inline constexpr const char* k_first = CommonStringBuffer + 155;
inline constexpr const char* k_float = CommonStringBuffer + 161;
inline constexpr const char* k_Font = CommonStringBuffer + 167;
inline constexpr const char* k_GameObject = CommonStringBuffer + 172;
// The text is "Generic Mono" with a space; constants use an underscore where the text has a
// character that an identifier cannot hold.
inline constexpr const char* k_Generic_Mono = CommonStringBuffer + 183;
inline constexpr const char* k_GradientNEW = CommonStringBuffer + 196;
inline constexpr const char* k_GUID = CommonStringBuffer + 208;
inline constexpr const char* k_GUIStyle = CommonStringBuffer + 213;
inline constexpr const char* k_int = CommonStringBuffer + 222;
inline constexpr const char* k_list = CommonStringBuffer + 226;
inline constexpr const char* k_long_long = CommonStringBuffer + 231;
inline constexpr const char* k_map = CommonStringBuffer + 241;
inline constexpr const char* k_Matrix4x4f = CommonStringBuffer + 245;
inline constexpr const char* k_MdFour = CommonStringBuffer + 256;
inline constexpr const char* k_MonoBehaviour = CommonStringBuffer + 263;
inline constexpr const char* k_MonoScript = CommonStringBuffer + 277;
// The k_ prefix comes before the whole field name, so names starting with m_ give k_m_.
inline constexpr const char* k_m_ByteSize = CommonStringBuffer + 288;
inline constexpr const char* k_m_Curve = CommonStringBuffer + 299;
// 23 characters and a terminator take 24 bytes, so the next string starts at 307 + 24 = 331.
inline constexpr const char* k_m_EditorClassIdentifier = CommonStringBuffer + 307;
inline constexpr const char* k_m_EditorHideFlags = CommonStringBuffer + 331;
inline constexpr const char* k_m_Enabled = CommonStringBuffer + 349;
inline constexpr const char* k_m_ExtensionPtr = CommonStringBuffer + 359;
inline constexpr const char* k_m_GameObject = CommonStringBuffer + 374;
inline constexpr const char* k_m_Index = CommonStringBuffer + 387;
inline constexpr const char* k_m_IsArray = CommonStringBuffer + 395;
inline constexpr const char* k_m_IsStatic = CommonStringBuffer + 405;
inline constexpr const char* k_m_MetaFlag = CommonStringBuffer + 416;
inline constexpr const char* k_m_Name = CommonStringBuffer + 427;
inline constexpr const char* k_m_ObjectHideFlags = CommonStringBuffer + 434;
inline constexpr const char* k_m_PrefabInternal = CommonStringBuffer + 452;
inline constexpr const char* k_m_PrefabParentObject = CommonStringBuffer + 469;
inline constexpr const char* k_m_Script = CommonStringBuffer + 490;
inline constexpr const char* k_m_StaticEditorFlags = CommonStringBuffer + 499;
// Points to "m_Type"; k_Type further down is a different string.
inline constexpr const char* k_m_Type = CommonStringBuffer + 519;
inline constexpr const char* k_m_Version = CommonStringBuffer + 526;
inline constexpr const char* k_Object = CommonStringBuffer + 536;
inline constexpr const char* k_pair = CommonStringBuffer + 543;
// The text is "PPtr<Component>": the opening bracket becomes an underscore and the closing one is
// dropped. The brackets count in the offsets: 15 characters and a terminator lead from 548 to 564.
inline constexpr const char* k_PPtr_Component = CommonStringBuffer + 548;
inline constexpr const char* k_PPtr_GameObject = CommonStringBuffer + 564;
inline constexpr const char* k_PPtr_Material = CommonStringBuffer + 581;
inline constexpr const char* k_PPtr_MonoBehaviour = CommonStringBuffer + 596;
inline constexpr const char* k_PPtr_MonoScript = CommonStringBuffer + 616;
inline constexpr const char* k_PPtr_Object = CommonStringBuffer + 633;
inline constexpr const char* k_PPtr_Prefab = CommonStringBuffer + 646;
inline constexpr const char* k_PPtr_Sprite = CommonStringBuffer + 659;
inline constexpr const char* k_PPtr_TextAsset = CommonStringBuffer + 672;
// Not to be confused with k_Texture, which names the plain type without the PPtr wrapper.
inline constexpr const char* k_PPtr_Texture = CommonStringBuffer + 688;
inline constexpr const char* k_PPtr_Texture2D = CommonStringBuffer + 702;
inline constexpr const char* k_PPtr_Transform = CommonStringBuffer + 718;
inline constexpr const char* k_Prefab = CommonStringBuffer + 734;
inline constexpr const char* k_Quaternionf = CommonStringBuffer + 741;
inline constexpr const char* k_Rectf = CommonStringBuffer + 753;
inline constexpr const char* k_RectInt = CommonStringBuffer + 759;
inline constexpr const char* k_RectOffset = CommonStringBuffer + 767;
inline constexpr const char* k_second = CommonStringBuffer + 778;
inline constexpr const char* k_set = CommonStringBuffer + 785;
inline constexpr const char* k_short = CommonStringBuffer + 789;
inline constexpr const char* k_size = CommonStringBuffer + 795;
inline constexpr const char* k_SInt16 = CommonStringBuffer + 800;
inline constexpr const char* k_SInt32 = CommonStringBuffer + 807;
inline constexpr const char* k_SInt64 = CommonStringBuffer + 814;
// One character shorter than its three neighbours above, so the next offset is 6 further on, not
// 7.
inline constexpr const char* k_SInt8 = CommonStringBuffer + 821;
inline constexpr const char* k_staticvector = CommonStringBuffer + 827;
inline constexpr const char* k_string = CommonStringBuffer + 840;
inline constexpr const char* k_TextAsset = CommonStringBuffer + 847;
inline constexpr const char* k_TextMesh = CommonStringBuffer + 857;
inline constexpr const char* k_Texture = CommonStringBuffer + 866;
inline constexpr const char* k_Texture2D = CommonStringBuffer + 874;
inline constexpr const char* k_Transform = CommonStringBuffer + 884;
inline constexpr const char* k_TypelessData = CommonStringBuffer + 894;
inline constexpr const char* k_UInt16 = CommonStringBuffer + 907;
inline constexpr const char* k_UInt32 = CommonStringBuffer + 914;
inline constexpr const char* k_UInt64 = CommonStringBuffer + 921;
inline constexpr const char* k_UInt8 = CommonStringBuffer + 928;
inline constexpr const char* k_unsigned_int = CommonStringBuffer + 934;
// The two inner spaces are part of the text: 18 characters and a terminator lead from 947 to 966.
inline constexpr const char* k_unsigned_long_long = CommonStringBuffer + 947;
inline constexpr const char* k_unsigned_short = CommonStringBuffer + 966;
inline constexpr const char* k_vector = CommonStringBuffer + 981;
inline constexpr const char* k_Vector2f = CommonStringBuffer + 988;
inline constexpr const char* k_Vector3f = CommonStringBuffer + 997;
inline constexpr const char* k_Vector4f = CommonStringBuffer + 1006;
// From here on the names leave the roughly alphabetical order of those above. A name added after
// the last one moves only the empty string; one sorted into its alphabetical place would move
// every later offset, and with it what stored offsets refer to.
inline constexpr const char* k_m_ScriptingClassIdentifier = CommonStringBuffer + 1015;
// A separate string from "GradientNEW" at 196; lookups compare the full text, so neither matches
// the other.
inline constexpr const char* k_Gradient = CommonStringBuffer + 1042;
// The text is "Type*", with the asterisk: 5 characters and a terminator lead from 1051 to 1057.
inline constexpr const char* k_Type = CommonStringBuffer + 1051;
// Here the underscore belongs to the text itself.
inline constexpr const char* k_int2_storage = CommonStringBuffer + 1057;
inline constexpr const char* k_int3_storage = CommonStringBuffer + 1070;
inline constexpr const char* k_BoundsInt = CommonStringBuffer + 1083;
// The buffer's last byte. It is the terminator the compiler adds after the joined literals, which
// is why no empty literal is listed in the array.
inline constexpr const char* k_Empty = CommonStringBuffer + 1093;
} // namespace CommonString

// A fixed array of buckets searched in order. Entries point into the static buffer instead of
// holding copies, so a pointer returned by Find stays valid after the table is deleted. Since no
// name occurs twice in the buffer, equal names looked up from separate arrays come back as the
// same pointer.
class CommonStringTable
{
public:
    // The bucket is the hash modulo this, so a hash of 45 goes to bucket 5. With 105 strings a
    // bucket holds about five on average.
    static constexpr int kBucketCount = 20;

    struct Entry
    {
        // The full hash, not the bucket number: hashes 25 and 45 share bucket 5, and comparing
        // them rules out an entry without a string comparison.
        uint32_t hash;
        // Start of the string in the buffer; not owned by the entry.
        const char* text;
    };

    // Builds the table over the whole buffer, the final empty string included.
    explicit CommonStringTable(MemLabelId label);
    CommonStringTable(const CommonStringTable&) = delete;
    CommonStringTable& operator=(const CommonStringTable&) = delete;

    // text itself when it is null or lies in the buffer; else the buffer's equal string, or null.
    const char* Find(const char* text) const;
    /// The same for a text whose 32-bit FNV-1a hash the caller has taken already.
    const char* Find(const char* text, uint32_t hash) const;

    // The index is not checked and must be from 0 to 19.
    const dynamic_array<Entry>& GetBucket(int index) const { return m_Buckets[index]; }

private:
    [[maybe_unused]] MemLabelId m_Label; // the label its storage was created under, kept for inspection
    // Within a bucket, entries keep the order of the strings in the buffer. The arrays are filled
    // and trimmed to size in the constructor and not changed by any method, which is what lets
    // Find work without a lock.
    dynamic_array<Entry> m_Buckets[kBucketCount];
};

// The process-wide table: null before start-up and after shutdown.
CommonStringTable* GetCommonStringTable();
// Does nothing when the table exists already. It tests and sets a plain pointer, so it must not
// run at the same time as another call to it, the clean-up or a reader.
void InitializeCommonStringTable();
// Resets the pointer to null after the deletion, so a later initialisation builds a new table.
// Table pointers obtained earlier are dangling from then on, while the strings and the constants
// above remain usable.
void CleanupCommonStringTable();
