/*
 * Describes to the managed runtime the value structs and classes declared in the matching header.
 * Each describe block gives the assembly, namespace and name, then registers fields by member
 * name, so a member left out here stays unknown to code that reads the class description. The
 * structs are the field and element types of the classes further down.
 */
#include "Tests/Support/Managed/ScriptFieldFixture/JsonFieldFixture.h"


MR_DESCRIBE_VALUE(ScriptFieldFixture::Rect, c)
{
    c.Name(ScriptFieldFixture::kAssembly, "FieldFixture", "Rect");
    MR_FIELD(c, x, mr::Public);
    MR_FIELD(c, y, mr::Public);
    MR_FIELD(c, width, mr::Public);
    MR_FIELD(c, height, mr::Public);
}
// The mask's one field is private and carries no SerializeField attribute, so the general rule for
// private fields does not select it; compare Hidden, which has the same shape.
MR_DESCRIBE_VALUE(ScriptFieldFixture::LayerMask, c)
{
    c.Name(ScriptFieldFixture::kAssembly, "FieldFixture", "LayerMask");
    MR_FIELD(c, m_Mask, mr::Private);
}
MR_DESCRIBE_VALUE(ScriptFieldFixture::Hidden, c)
{
    // Serializable marks the type itself and does not change the private field's own standing.
    c.Name(ScriptFieldFixture::kAssembly, "FieldFixture", "Hidden").Serializable();
    MR_FIELD(c, secret, mr::Private);
}
MR_DESCRIBE(ScriptFieldFixture::JsonScalars, c)
{
    c.Name(ScriptFieldFixture::kAssembly, "FieldFixture", "JsonScalars");
    MR_FIELD(c, flag, mr::Public);
    MR_FIELD(c, u8, mr::Public);
    MR_FIELD(c, ch, mr::Public);
    MR_FIELD(c, f32, mr::Public);
    MR_FIELD(c, i32, mr::Public);
    MR_FIELD(c, i16, mr::Public);
    MR_FIELD(c, i8, mr::Public);
    MR_FIELD(c, u16, mr::Public);
    MR_FIELD(c, u32, mr::Public);
    MR_FIELD(c, i64, mr::Public);
    MR_FIELD(c, u64, mr::Public);
    MR_FIELD(c, f64, mr::Public);
    MR_FIELD(c, text, mr::Public);
    MR_CTOR(c, ctor);
}
MR_DESCRIBE(ScriptFieldFixture::JsonValues, c)
{
    c.Name(ScriptFieldFixture::kAssembly, "FieldFixture", "JsonValues");
    MR_FIELD(c, rect, mr::Public);
    MR_FIELD(c, mask, mr::Public);
    MR_FIELD(c, tint, mr::Public);
    MR_FIELD(c, color, mr::Public);
    MR_FIELD(c, position, mr::Public);
    MR_FIELD(c, matrix, mr::Public);
    MR_FIELD(c, buffers, mr::Public);
    MR_FIELD(c, ints, mr::Public);
    MR_FIELD(c, flags, mr::Public);
    MR_FIELD(c, masks, mr::Public);
    MR_FIELD(c, positions, mr::Public);
    MR_FIELD(c, texts, mr::Public);
    MR_CTOR(c, ctor);
}
// Wrapper, texture and item fields appear singly and, except for gradient and offset, also as
// array or List elements. Field and element types are described in ScriptFieldFixture.cpp.
MR_DESCRIBE(ScriptFieldFixture::JsonObjects, c)
{
    c.Name(ScriptFieldFixture::kAssembly, "FieldFixture", "JsonObjects");
    MR_FIELD(c, texture, mr::Public);
    MR_FIELD(c, textures, mr::Public);
    MR_FIELD(c, item, mr::Public);
    MR_FIELD(c, items, mr::Public);
    MR_FIELD(c, curve, mr::Public);
    MR_FIELD(c, gradient, mr::Public);
    MR_FIELD(c, offset, mr::Public);
    MR_FIELD(c, style, mr::Public);
    MR_FIELD(c, styles, mr::Public);
    MR_FIELD(c, curves, mr::Public);
    MR_CTOR(c, ctor);
}
MR_DESCRIBE(ScriptFieldFixture::JsonArrays, c)
{
    c.Name(ScriptFieldFixture::kAssembly, "FieldFixture", "JsonArrays");
    MR_FIELD(c, floats, mr::Public);
    MR_FIELD(c, texts, mr::Public);
    MR_CTOR(c, ctor);
}
