#include "Tests/Platform/ManagedRuntime/Fixture.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

using namespace FixtureNs;

namespace {

const MirrakImage* FixtureImage()
{
    return mirrak_assembly_get_image(mirrak_domain_assembly_open(mirrak_domain_get(), "Fixture.dll"));
}

MirrakClass* FixtureClass(const char* name)
{
    return mirrak_class_from_name(FixtureImage(), "FixtureNs", name);
}

}  // namespace

TEST(ManagedClassRecords, DescribedClassesCarryTheirKindAndRelations)
{
    ASSERT_NE(FixtureImage(), nullptr);
    struct Case {
        const char* name;
        uint32_t flagsSet;
        bool valueType, isEnum, isInterface, isAbstract;
        const char* parent;
    };
    const Case cases[] = {
        {"FixtureTarget", mr::kTypeSerializable, false, false, false, false, "System.Object"},
        {"FixturePoint", mr::kTypeSerializable, true, false, false, false, "System.ValueType"},
        {"FixtureColor", 0, true, true, false, false, "System.Enum"},
        {"IFixtureGreeter", mr::kTypeInterface | mr::kTypeAbstract, false, false, true, true, nullptr},
        {"AbstractShape", mr::kTypeAbstract, false, false, false, true, "System.Object"},
        {"Greeter", 0, false, false, false, false, "FixtureNs.GreeterBase"},
        {"DerivedCalculator", 0, false, false, false, false, "FixtureNs.Calculator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MirrakClass* k = FixtureClass(c.name);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(mirrak_class_get_flags(k) & c.flagsSet, c.flagsSet);
        EXPECT_EQ(mirrak_class_is_valuetype(k), c.valueType);
        EXPECT_EQ(mirrak_class_is_enum(k), c.isEnum);
        EXPECT_EQ(mirrak_class_is_interface(k), c.isInterface);
        EXPECT_EQ(mirrak_class_is_abstract(k), c.isAbstract);
        MirrakClass* parent = mirrak_class_get_parent(k);
        if (c.parent)
            EXPECT_EQ(parent ? parent->m_FullName : "", c.parent);
        else
            EXPECT_EQ(parent, nullptr);
        EXPECT_EQ(mirrak_class_get_image(k), FixtureImage());
        EXPECT_STREQ(mirrak_class_get_assemblyname(k), "Fixture");
    }

    EXPECT_EQ(mirrak_class_instance_size(FixtureClass("FixtureTarget")), static_cast<int32_t>(sizeof(FixtureTarget)));
    uint32_t alignment = 0;
    EXPECT_EQ(mirrak_class_value_size(FixtureClass("FixturePoint"), &alignment), static_cast<int32_t>(sizeof(FixturePoint)));
    EXPECT_EQ(alignment, alignof(FixturePoint));
    EXPECT_EQ(mirrak_class_enum_basetype(FixtureClass("FixtureColor"))->Code(), mr::kTypeInt32);
    EXPECT_EQ(mirrak_class_enum_basetype(FixtureClass("WideEnum"))->Code(), mr::kTypeInt64);

    // Interfaces, nesting and assignability.
    MirrakClass* greeter = FixtureClass("Greeter");
    MirrakClass* iface = FixtureClass("IFixtureGreeter");
    EXPECT_TRUE(mirrak_class_is_subclass_of(greeter, iface, true));
    EXPECT_FALSE(mirrak_class_is_subclass_of(greeter, iface, false));
    EXPECT_TRUE(mirrak_class_is_assignable_from(iface, greeter));
    EXPECT_FALSE(mirrak_class_has_parent(greeter, iface));
    EXPECT_TRUE(mirrak_class_has_parent(greeter, FixtureClass("GreeterBase")));
    MirrakClass* outer = FixtureClass("Outer");
    void* iter = nullptr;
    MirrakClass* inner = mirrak_class_get_nested_types(outer, &iter);
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(mirrak_class_get_name(inner), "Inner");
    EXPECT_EQ(mirrak_class_get_declaring_type(inner), outer);
    EXPECT_EQ(inner->m_FullName, "FixtureNs.Outer/Inner");
    EXPECT_EQ(mirrak_class_from_name(FixtureImage(), "FixtureNs", "Inner"), nullptr);  // not top level
    EXPECT_EQ(mirrak_class_from_name(FixtureImage(), "FixtureNs", "Outer/Inner"), inner);

    // Generic definition and instance.
    MirrakClass* definition = FixtureClass("GenericBox`1");
    MirrakClass* instance = mr::ClassOf<GenericBox<int32_t>>();
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(mirrak_class_is_generic(definition));
    EXPECT_TRUE(mirrak_class_is_inflated(instance));
    EXPECT_EQ(instance->m_GenericDefinition, definition);
    ASSERT_EQ(instance->m_GenericArguments.size(), 1u);
    EXPECT_EQ(instance->m_GenericArguments[0], mr::ClassOf<int32_t>());
    EXPECT_STREQ(mirrak_class_get_name(instance), "GenericBox`1");
    EXPECT_EQ(mirrak_object_new(definition), nullptr);

    // Attributes, tested through a base attribute class.
    EXPECT_TRUE(mirrak_class_has_attribute(FixtureClass("FixtureTarget"), FixtureClass("FixtureAttribute")));
    EXPECT_FALSE(mirrak_class_has_attribute(FixtureClass("Calculator"), FixtureClass("FixtureAttribute")));

    // Bad names give null.
    EXPECT_EQ(mirrak_class_from_name(FixtureImage(), "FixtureNs", nullptr), nullptr);
    EXPECT_EQ(mirrak_class_from_name(FixtureImage(), "FixtureNs", ""), nullptr);
    EXPECT_EQ(mirrak_class_from_name(nullptr, "FixtureNs", "FixtureTarget"), nullptr);
    EXPECT_EQ(mirrak_class_from_name(FixtureImage(), nullptr, "FixtureTarget"), nullptr);
    EXPECT_EQ(mirrak_class_from_name(FixtureImage(), "FixtureNs", "Missing"), nullptr);
    EXPECT_EQ(mirrak_class_get_method_from_name(FixtureClass("Calculator"), nullptr, 0), nullptr);
    EXPECT_EQ(mirrak_class_get_field_from_name(FixtureClass("Calculator"), ""), nullptr);
    EXPECT_EQ(mirrak_class_get_name(nullptr), nullptr);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
TEST(ManagedClassRecords, FieldsCarryTypeCodeClassOffsetAndFlags)
{
    struct Case {
        const char* name;
        int code;
        const char* className;
        size_t offset;
    };
    const Case cases[] = {
        {"b", 0x02, "System.Boolean", offsetof(FieldFixture, b)},
        {"ch", 0x03, "System.Char", offsetof(FieldFixture, ch)},
        {"i8", 0x04, "System.SByte", offsetof(FieldFixture, i8)},
        {"u8", 0x05, "System.Byte", offsetof(FieldFixture, u8)},
        {"i16", 0x06, "System.Int16", offsetof(FieldFixture, i16)},
        {"u16", 0x07, "System.UInt16", offsetof(FieldFixture, u16)},
        {"i32", 0x08, "System.Int32", offsetof(FieldFixture, i32)},
        {"u32", 0x09, "System.UInt32", offsetof(FieldFixture, u32)},
        {"i64", 0x0a, "System.Int64", offsetof(FieldFixture, i64)},
        {"u64", 0x0b, "System.UInt64", offsetof(FieldFixture, u64)},
        {"f", 0x0c, "System.Single", offsetof(FieldFixture, f)},
        {"d", 0x0d, "System.Double", offsetof(FieldFixture, d)},
        {"s", 0x0e, "System.String", offsetof(FieldFixture, s)},
        {"point", 0x11, "FixtureNs.FixturePoint", offsetof(FieldFixture, point)},
        {"target", 0x12, "FixtureNs.FixtureTarget", offsetof(FieldFixture, target)},
        {"generic", 0x15, "FixtureNs.GenericBox`1[System.Int32]", offsetof(FieldFixture, generic)},
        {"ptr", 0x18, "System.IntPtr", offsetof(FieldFixture, ptr)},
        {"obj", 0x1c, "System.Object", offsetof(FieldFixture, obj)},
        {"arr", 0x1d, "System.Int32[]", offsetof(FieldFixture, arr)},
        {"color", 0x11, "FixtureNs.FixtureColor", offsetof(FieldFixture, color)},
    };
    MirrakClass* k = FixtureClass("FieldFixture");
    ASSERT_NE(k, nullptr);
    void* iter = nullptr;
    size_t index = 0;
    while (MirrakField* f = mirrak_class_get_fields(k, &iter)) {
        if (index < std::size(cases)) {
            const Case& c = cases[index];
            SCOPED_TRACE(c.name);
            EXPECT_STREQ(mirrak_field_get_name(f), c.name);  // declaration order
            EXPECT_EQ(mirrak_type_get_type(mirrak_field_get_type(f)), c.code);
            char* typeName = mirrak_type_get_name(mirrak_field_get_type(f));
            EXPECT_STREQ(typeName, c.className);
            free(typeName);
            EXPECT_EQ(mirrak_field_get_offset(f), c.offset);
            EXPECT_EQ(mirrak_field_get_flags(f) & mr::kAccessMask, mr::Public);
            EXPECT_EQ(mirrak_field_get_parent(f), k);
        }
        ++index;
    }
    EXPECT_EQ(index, std::size(cases) + 3);

    MirrakField* hidden = mirrak_class_get_field_from_name(k, "hidden");
    EXPECT_EQ(mirrak_field_get_flags(hidden), mr::Private | mr::kFieldNotSerialized);
    MirrakField* readOnly = mirrak_class_get_field_from_name(k, "readOnly");
    EXPECT_EQ(mirrak_field_get_flags(readOnly), mr::Public | mr::kFieldInitOnly);
    EXPECT_TRUE(mirrak_field_has_attribute(readOnly, FixtureClass("FixtureAttribute")));
    EXPECT_FALSE(mirrak_field_has_attribute(hidden, FixtureClass("FixtureAttribute")));
    // An attribute's managed argument outlives collections.
    for (int i = 0; i < 3; ++i) {
        RuntimeTests::ScrubStack();
        mirrak_gc_collect(0);
    }
    ASSERT_EQ(hidden->m_Attributes.size(), 1u);
    mr::Object* formerly = hidden->m_Attributes[0].m_Factory();
    EXPECT_EQ(static_cast<FormerlyNamedAttribute*>(formerly)->oldName.ToUtf8(), "previousName");
    MirrakField* shared = mirrak_class_get_field_from_name(k, "shared");
    EXPECT_EQ(mirrak_field_get_flags(shared), mr::Private | mr::kFieldStatic);
    FieldFixture::S().shared = mr::New<FixtureTarget>();
    mr::Object* value = nullptr;
    mirrak_field_static_get_value(shared, &value);
    EXPECT_EQ(value, FieldFixture::S().shared.ObjectStart());

    // Value-type fields count the header too, as in a box.
    MirrakField* y = mirrak_class_get_field_from_name(FixtureClass("FixturePoint"), "y");
    EXPECT_EQ(mirrak_field_get_offset(y), 16 + offsetof(FixturePoint, y));
    // A class without interface bases has its first field at 16, also under an interface.
    EXPECT_EQ(offsetof(FixtureTarget, value), 16u);
    EXPECT_EQ(mirrak_field_get_offset(mirrak_class_get_field_from_name(FixtureClass("GreeterBase"), "m_OwnedNativePtr")), 16u);
}
TEST(ManagedClassRecords, FixedBufferFieldHasTheSynthesisedBufferType)
{
    MirrakClass* holder = FixtureClass("BufferHolder");
    MirrakField* buf = mirrak_class_get_field_from_name(holder, "buf");
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(mirrak_field_get_offset(buf), 16 + offsetof(BufferHolder, buf));
    EXPECT_EQ(mirrak_type_get_type(mirrak_field_get_type(buf)), mr::kTypeValueType);
    MirrakClass* bufferType = mirrak_class_from_mirrak_type(mirrak_field_get_type(buf));
    EXPECT_EQ(mirrak_class_get_declaring_type(bufferType), holder);
    EXPECT_EQ(mirrak_class_value_size(bufferType, nullptr), 16);
    MirrakField* element = mirrak_class_get_field_from_name(bufferType, "FixedElementField");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(mirrak_class_from_mirrak_type(mirrak_field_get_type(element)), mr::ClassOf<int32_t>());
    MirrakClass* attribute = mirrak_class_from_name(mirrak_get_corlib(), "System.Runtime.CompilerServices", "FixedBufferAttribute");
    EXPECT_TRUE(mirrak_field_has_attribute(buf, attribute));
    EXPECT_FALSE(mirrak_field_has_attribute(mirrak_class_get_field_from_name(holder, "lead"), attribute));
    mr::Object* made = buf->m_Attributes[0].m_Factory();
    auto* fixed = static_cast<System::Runtime::CompilerServices::FixedBufferAttribute*>(made);
    EXPECT_EQ(fixed->length, 4);
    EXPECT_EQ(mirrak_class_from_system_type(fixed->elementType.get()), mr::ClassOf<int32_t>());
}

#pragma GCC diagnostic pop

TEST(ManagedClassRecords, StartupDescribesEverythingWithoutReports)
{
    // Includes a class described before its base, whose coverage needs the base's fields.
    for (const std::string& message : RuntimeTests::StartupErrors())
        ADD_FAILURE() << message;
    EXPECT_EQ(mirrak_class_get_parent(FixtureClass("EarlyDerived")), FixtureClass("LateBase"));
}

TEST(ManagedClassRecords, CoverageCheckReportsAnUndescribedField)
{
    RuntimeTests::CapturedErrors errors;
    mr::ClassOf<LeakyBox<int64_t>>();  // described now, on first use
    EXPECT_TRUE(errors.Contains("FixtureNs.LeakyBox`1[System.Int64]' has 8 bytes at offset 24"));
    errors.Messages();
    RuntimeTests::CapturedErrors clean;
    mr::ClassOf<GenericBox<double>>();
    EXPECT_TRUE(clean.Messages().empty()) << clean.Messages()[0];
}

TEST(ManagedClassRecords, MethodsCarrySignaturesAndSkipGenericDefinitions)
{
    MirrakClass* k = FixtureClass("Calculator");
    MirrakMethod* add = mirrak_class_get_method_from_name(k, "Add", 2);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(mirrak_method_get_param_count(add), 2u);
    EXPECT_EQ(mirrak_type_get_type(mirrak_method_get_param(add, 0)), mr::kTypeInt32);
    EXPECT_EQ(mirrak_type_get_type(mirrak_method_get_return_type(add)), mr::kTypeInt32);
    EXPECT_TRUE(mirrak_method_is_instance(add));
    EXPECT_EQ(mirrak_method_get_class(add), k);
    MirrakMethod* doubler = mirrak_class_get_method_from_name(k, "Double", 1);
    EXPECT_TRUE(mirrak_type_is_byref(mirrak_method_get_param(doubler, 0)));
    EXPECT_EQ(add->FullName(), "FixtureNs.Calculator::Add(System.Int32,System.Int32)");
    EXPECT_FALSE(mirrak_method_is_instance(mirrak_class_get_method_from_name(k, "Twice", 1)));
    EXPECT_EQ(mirrak_class_get_method_from_name(k, "Make", -1), nullptr);  // generic definition skipped
    EXPECT_NE(mirrak_class_get_method_from_name(k, "Add", -1), nullptr);
    EXPECT_EQ(mirrak_method_get_return_type(mirrak_class_get_method_from_name(k, "Touch", 0)), nullptr);

    // Declaration order, generic definitions included in iteration.
    std::vector<std::string> names;
    void* iter = nullptr;
    while (MirrakMethod* m = mirrak_class_get_methods(k, &iter))
        names.push_back(mirrak_method_get_name(m));
    EXPECT_EQ(names, (std::vector<std::string>{".ctor", "Touch", "Add", "Me", "Echo", "Double", "Fail", "Kind", "Twice", "Add", "Make"}));
}
