// Managed classes of the fixture assembly for the JSON kinds' tests: the Rect and LayerMask
// stand-ins, a struct without serialized fields, and classes holding every scalar, value and
// object field shape the JSON examples use.
#pragma once

#include "Tests/Support/Managed/ScriptFieldFixture/ScriptFieldFixture.h"

namespace ScriptFieldFixture
{
struct Rect
{
    float x, y, width, height;
};
struct LayerMask
{
    uint32_t m_Mask;
};
// Its only field is private and not marked: nothing serializes.
struct Hidden
{
    int32_t secret;
};

class JsonScalars : public mr::Object
{
    MR_CLASS(JsonScalars, mr::Object)
public:
    bool flag;
    uint8_t u8;
    char16_t ch;
    float f32;
    int32_t i32;
    int16_t i16;
    int8_t i8;
    uint16_t u16;
    uint32_t u32;
    int64_t i64;
    uint64_t u64;
    double f64;
    mr::String text;
    void ctor() {}
};

class JsonValues : public mr::Object
{
    MR_CLASS(JsonValues, mr::Object)
public:
    Rect rect;
    LayerMask mask;
    Color32 tint;
    Color color;
    Vector3 position;
    Matrix4x4 matrix;
    Buffers buffers;
    mr::Array<int32_t> ints;
    mr::Array<bool> flags;
    mr::Array<LayerMask> masks;
    mr::Array<Vector3> positions;
    mr::Array<mr::String> texts;
    void ctor() {}
};

class JsonObjects : public mr::Object
{
    MR_CLASS(JsonObjects, mr::Object)
public:
    mr::Ref<Texture> texture;
    mr::Array<mr::Ref<Texture>> textures;
    mr::Ref<Item> item;
    mr::Ref<List<mr::Ref<Item>>> items;
    mr::Ref<CurveWrapper> curve;
    mr::Ref<GradientWrapper> gradient;
    mr::Ref<RectOffsetWrapper> offset;
    mr::Ref<StyleWrapper> style;
    mr::Array<mr::Ref<StyleWrapper>> styles;
    mr::Array<mr::Ref<CurveWrapper>> curves;
    void ctor() {}
};
// Ten thousand floats and ten thousand strings, for the JSON benchmarks.
class JsonArrays : public mr::Object
{
    MR_CLASS(JsonArrays, mr::Object)
public:
    mr::Array<float> floats;
    mr::Array<mr::String> texts;
    void ctor() {}
};
} // namespace ScriptFieldFixture
