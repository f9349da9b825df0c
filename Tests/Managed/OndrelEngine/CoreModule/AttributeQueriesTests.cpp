// The engine's attribute queries over a fixture class chain, the declarative attributes'
// constructors and checks, and the markers the engine looks up by name.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Attributes/AttributeHelperEngine.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Serialize/ScriptFields/ScriptFieldClasses.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace
{
using namespace ObjectModelTestSupport;
using namespace ScriptEventsFixture;
using OndrelEngine::AttributeHelperEngine;
using TypeRef = mr::Ref<System::Type>;

// The fixture adds nothing to its base; it gives the three tests below one suite name and the
// base's set-up.
class AttributeQueries : public ObjectModelTest
{
};

// Joins the class names with commas so that a whole array compares with one literal. A null array
// gives "null" and an empty one gives "", so the two cannot be confused. A null element prints as
// "null" too: three slots with one type set read "Transform,null,null".
std::string Names(mr::Array<TypeRef> types)
{
    if (!types)
        return "null";
    std::string text;
    for (int32_t i = 0; i < types.get_Length(); ++i)
    {
        TypeRef t = types[i];
        text += (i == 0 ? "" : ",") + (t ? t->get_Name().ToUtf8() : std::string("null"));
    }
    return text;
}

// Prints a null type as "null", so that a query with no answer fits the same string column as one
// that names a class.
std::string NameOf(TypeRef type)
{
    return type ? type->get_Name().ToUtf8() : "null";
}

TEST_F(AttributeQueries, QueriesOverTheFixtureChain)
{
    // One class with the answer expected from each of the four queries; the two strings are in the
    // form NameOf and Names produce.
    struct Row
    {
        TypeRef type;
        const char* single;
        const char* required;
        bool editor;
        int32_t order;
    };
    // SingleBase answers with itself, so the class asked about counts as well as its ancestors.
    // "Transform,null,null" keeps its empty slots, while "Behaviour,Transform" has none, so the
    // array length is part of what is checked. NeedsBelowPlain has a requirement but neither the
    // editor flag nor an order, which shows that the queries answer independently.
    const Row rows[] = {
        {mr::TypeOf<SingleLeaf>(), "SingleBase", "null", false, 0},
        {mr::TypeOf<SingleDerived>(), "SingleBase", "null", false, 0},
        {mr::TypeOf<SingleBase>(), "SingleBase", "null", false, 0},
        {mr::TypeOf<NeedsBase>(), "null", "Transform,null,null", true, -50},
        {mr::TypeOf<NeedsDerived>(), "null", "Behaviour,Transform", true, -50},
        {mr::TypeOf<NeedsBelowPlain>(), "null", "Transform", false, 0},
        {mr::TypeOf<Plain>(), "null", "null", false, 0},
        {mr::TypeOf<OndrelEngine::MonoBehaviour>(), "null", "null", false, 0},
    };
    for (const Row& row : rows)
    {
        // The class name goes into each failure message, since the loop gives all rows the same
        // source lines.
        const std::string name = NameOf(row.type);
        EXPECT_EQ(NameOf(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(row.type)), row.single) << name;
        EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(row.type)), row.required) << name;
        EXPECT_EQ(AttributeHelperEngine::CheckIsEditorScript(row.type), row.editor) << name;
        EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(row.type), row.order) << name;
    }
    // Null classes.
    EXPECT_EQ(NameOf(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(nullptr)), "null");
    // A null class gives a null array here, not an empty one, which would print as "".
    EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(nullptr)), "null");
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(nullptr));
    // The order query is the one of the four that throws on a null class; the other three return
    // null or false.
    EXPECT_EQ(ThrownClass([] { AttributeHelperEngine::GetDefaultExecutionOrderFor(nullptr); }), "NullReferenceException");
}

TEST_F(AttributeQueries, DeclarativeAttributesKeepTheirArguments)
{
    mr::Ref<OndrelEngine::ComponentMenuPath> menu = mr::New<OndrelEngine::ComponentMenuPath>(mr::String::FromUtf8("Game/Piece"));
    EXPECT_EQ(menu->get_menuPath().ToUtf8(), "Game/Piece");
    // The constructor without an ordering leaves it at 0; the next line passes 7 and reads it
    // back.
    EXPECT_EQ(menu->get_ordering(), 0);
    EXPECT_EQ(mr::New<OndrelEngine::ComponentMenuPath>(mr::String::FromUtf8("X"), 7)->get_ordering(), 7);
    EXPECT_EQ(mr::New<OndrelEngine::FormerlySerializedAsAttribute>(mr::String::FromUtf8("oldName"))->get_oldName().ToUtf8(), "oldName");
    mr::Ref<OndrelEngine::NativeClassName> native = mr::New<OndrelEngine::NativeClassName>(mr::String::FromUtf8("Ns::Name"));
    // The setter replaces the name given to the constructor, so "Ns::Name" must no longer be
    // returned.
    native->set_qualifiedName(mr::String::FromUtf8("Other"));
    EXPECT_EQ(native->get_qualifiedName().ToUtf8(), "Other");
    // The enum constructor stores the rule as the enumerator's name, so ToString returns text for
    // it just as it does for the string constructor.
    EXPECT_EQ(mr::New<OndrelEngine::TypeInferenceRule>(OndrelEngine::TypeInferenceRules::TypeOfFirstArgument)->ToString().ToUtf8(), "TypeOfFirstArgument");
    EXPECT_EQ(mr::New<OndrelEngine::TypeInferenceRule>(mr::String::FromUtf8("rule"))->ToString().ToUtf8(), "rule");
    EXPECT_EQ(mr::New<OndrelEngine::DefaultExecutionOrder>(12)->get_order(), 12);
    mr::Ref<OndrelEngine::RequiresComponents> needs = mr::New<OndrelEngine::RequiresComponents>(mr::TypeOf<OndrelEngine::Transform>());
    EXPECT_TRUE(needs->type0 == mr::TypeOf<OndrelEngine::Transform>());
    // The constructor taking one type fills type0 and leaves type1 null.
    EXPECT_FALSE(needs->type1);

    using namespace OndrelEngine::Bindings;
    // A call to try and the outcome expected, written as "Class: parameter", or "none" when
    // nothing is thrown.
    struct Row
    {
        const char* name;
        std::function<void()> make;
        const char* thrown;
    };
    // A null name and an empty one must give different exception classes, both naming the
    // parameter "name". The last row passes a valid name, which shows that "none" can be reached.
    const Row rows[] = {
        {"header null", [] { mr::New<BindingHeaderAttribute>(mr::String()); }, "ArgumentNullException: name"},
        {"header empty", [] { mr::New<BindingHeaderAttribute>(mr::String::FromUtf8("")); }, "ArgumentException: name"},
        {"method null", [] { mr::New<BindingMethodAttribute>(mr::String(), true); }, "ArgumentNullException: name"},
        {"property empty", [] { mr::New<BindingPropertyAttribute>(mr::String::FromUtf8(""), 1); }, "ArgumentException: name"},
        {"name setter null", [] { mr::New<BindingNameAttribute>()->set_Name(mr::String()); }, "ArgumentNullException: name"},
        {"accessor good", [] { mr::New<BindingAccessorAttribute>(mr::String::FromUtf8("GetThing"), 2); }, "none"},
    };
    for (const Row& row : rows)
    {
        std::string thrown = "none";
        try
        {
            row.make();
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            // ArgumentNullException derives from ArgumentException, so this cast reaches the
            // parameter name for both. An exception of another class leaves a null reference, and
            // the text then ends after the colon.
            mr::Ref<System::ArgumentException> argument = mr::As<System::ArgumentException>(mr::Ref<mr::Object>::FromObject(e.Object()));
            thrown = std::string(e.Object()->GetClass()->m_Name) + ": " + (argument ? argument->get_ParamName().ToUtf8() : std::string());
        }
        EXPECT_EQ(thrown, row.thrown) << row.name;
    }
    mr::Ref<BindingMethodAttribute> kept = mr::New<BindingMethodAttribute>(mr::String::FromUtf8("Fn"), true);
    EXPECT_EQ(kept->get_Name().ToUtf8(), "Fn");
    EXPECT_TRUE(kept->get_IsFreeFunction());
}

TEST_F(AttributeQueries, TheEngineFindsTheMarkersByName)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_NE(core.imageEffectOpaque, nullptr);
    EXPECT_NE(core.imageEffectAfterScale, nullptr);
    EXPECT_NE(core.imageEffectTransformsToLDR, nullptr);
    EXPECT_NE(core.serializeField, nullptr);
    EXPECT_NE(core.formerlySerializedAsAttribute, nullptr);
    EXPECT_NE(core.iSerializationCallbackReceiver, nullptr);
    EXPECT_NE(core.getRequiredComponents, nullptr);
    EXPECT_NE(core.ondrelEventBase, nullptr);
    // The table is shared by the whole process, so a copy is taken before the fill overwrites it.
    const ScriptFieldClasses saved = GetScriptFieldClasses();
    FillScriptFieldClassesFromBridge();
    // Both tables must hold the same class pointer for the serialize marker, not merely a non-null
    // one each.
    EXPECT_EQ(GetScriptFieldClasses().serializeField, core.serializeField);
    EXPECT_NE(GetScriptFieldClasses().onAfterDeserialize, nullptr);
    // The checks above do not end the test when they fail, so this restore is still reached.
    SetScriptFieldClasses(saved);
}
} // namespace
