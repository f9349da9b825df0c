/*
 * Exercises the rules for adding components to a game object, from the relation tables that hold
 * requirements, conflicts and multiple-instance permission up to the entry points that take a
 * type, a name, a list of names or a managed class. An add is planned first: missing requirements
 * are created ahead of the requested component, and a refusal leaves the object as it was and
 * explains itself in an error string. The managed and list entry points log their refusals
 * instead, so those tests capture the log. Script classes come from a fake scripting layer whose
 * fields set attributes and check results.
 */
#include "Runtime/BaseClasses/AddComponent.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ComponentRelations.h"
#include "Tests/Runtime/BaseClasses/LifecycleTestSupport.h"

namespace
{
// Builds probe objects and reads them back as class names in list order, because that order is
// part of what is checked.
class AddComponentTest : public LifecycleTest::LifecycleFixture
{
protected:
    // Puts the given components on the object as they are, without their requirements: a probe
    // with FixtureB has no FixtureC, although the checked path creates one along with FixtureB.
    GameObject* Probe(const std::vector<const TypeRecord*>& existing = {})
    {
        GameObject* go = MakeGameObject("Probe");
        for (const TypeRecord* type : existing)
            AddFixture<Component>(*go, *type); // not every class makes a FixtureComponent
        return go;
    }
    // The component classes of the game object, in list order.
    static std::vector<std::string> Classes(const GameObject& go)
    {
        std::vector<std::string> names;
        for (int i = 0; i < go.GetComponentCount(); ++i)
            names.push_back(go.GetComponentPtrAtIndex(i)->GetType()->className);
        return names;
    }
    static std::vector<std::string> Names(std::initializer_list<const char*> names) { return {names.begin(), names.end()}; }
    // The line of the one entry whose text is exactly `message`, or -1.
    static int LineOf(const LogCapture& log, const std::string& message)
    {
        for (const CapturedLog& entry : log.Entries())
            if (entry.message == message)
                return entry.line;
        return -1;
    }
};
} // namespace

TEST_F(AddComponentTest, RelationTablesFollowTheRegistry)
{
    using namespace LifecycleTest::FixtureTypes;
    // A local table, so that Clear further down does not empty the shared one returned by
    // GetComponentRelations.
    ComponentRelations relations;
    relations.Build(*GetTypeManager());
    auto others = [](ComponentRelations::Range range) {
        std::vector<std::string> names;
        for (const ComponentRelations::Entry& entry : range)
            names.push_back(entry.other->className);
        std::sort(names.begin(), names.end());
        return names;
    };
    // Only direct requirements are stored. Adding FixtureA also creates FixtureC, but through
    // FixtureB's own entry, so it is absent here.
    EXPECT_EQ(others(relations.GetRequiredTypes(A)), Names({"FixtureB"}));
    EXPECT_EQ(others(relations.GetRequiredTypes(DerivedA)), Names({"FixtureB"})) << "inherited by derived types";
    EXPECT_TRUE(relations.GetRequiredTypes(C).empty()) << "a pair with an unregistered type does not count";
    EXPECT_EQ(others(relations.GetConflictingTypes(ClassType::MeshFilter)), Names({"SpriteRenderer", "TextMesh"}));
    EXPECT_EQ(others(relations.GetConflictingTypes(ClassType::SpriteRenderer)), Names({"MeshFilter", "MeshRenderer"}));
    EXPECT_EQ(others(relations.GetConflictingTypes(ClassType::BoxCollider)), Names({"Rigidbody2D"})) << "entered for derived types";
    // The entry names the base class Collider, which is why BoxCollider above picks up the
    // conflict as well.
    EXPECT_EQ(others(relations.GetConflictingTypes(ClassType::Rigidbody2D)), Names({"Collider", "Rigidbody"}));
    EXPECT_TRUE(relations.AllowsMultipleInstances(ClassType::MonoBehaviour));
    EXPECT_TRUE(relations.AllowsMultipleInstances(Multi));
    EXPECT_FALSE(relations.AllowsMultipleInstances(A));
    EXPECT_TRUE(relations.AllowsMultipleInstances(ClassType::AudioSource)) << "one-shots and a loop on one object";
    EXPECT_FALSE(relations.AllowsMultipleInstances(ClassType::AudioListener));
    // The stamp links a table to one numbering of the types; a table with another stamp would be
    // out of step with the registry. The shared table must carry the current one too.
    EXPECT_EQ(relations.GetNumberingStamp(), GetTypeManager()->GetNumberingStamp());
    EXPECT_EQ(GetComponentRelations().GetNumberingStamp(), GetTypeManager()->GetNumberingStamp());
    relations.Clear();
    EXPECT_FALSE(relations.IsBuilt());
    EXPECT_TRUE(relations.GetRequiredTypes(A).empty());
}

TEST_F(AddComponentTest, PlansRequirementsAndRefusesWithoutCreatingAnything)
{
    using namespace LifecycleTest::FixtureTypes;
    // An empty error means the add must succeed. The after list is the whole component list in
    // order, so it shows both what was created and that a refusal added nothing.
    const struct
    {
        const char* name;
        // Planning stops at a component that is already there: with FixtureB on the probe,
        // FixtureDerivedA adds only itself and FixtureC is not created. An existing
        // FixtureDerivedA also counts as a FixtureA and blocks a second one.
        std::vector<const TypeRecord*> existing;
        const TypeRecord* added;
        const char* error;
        std::vector<std::string> after;
    } cases[] = {
        {"requirements first", {}, &A, "", Names({"Transform", "FixtureC", "FixtureB", "FixtureA"})},
        {"present requirement", {&B}, &DerivedA, "", Names({"Transform", "FixtureB", "FixtureDerivedA"})},
        {"second instance", {&A}, &A, "Can't add component 'FixtureA' to Probe because such a component is already added to the game object!",
            Names({"Transform", "FixtureA"})},
        {"derived already there", {&DerivedA, &B, &C}, &A,
            "Can't add component 'FixtureA' to Probe because such a component is already added to the game object!",
            Names({"Transform", "FixtureDerivedA", "FixtureB", "FixtureC"})},
        {"multiple instances", {&Multi}, &Multi, "", Names({"Transform", "FixtureMulti", "FixtureMulti"})},
        {"existing derived conflict", {&ClassType::BoxCollider}, &ClassType::Rigidbody2D,
            "Can't add component 'Rigidbody2D' to Probe because it conflicts with the existing 'BoxCollider' derived component!",
            Names({"Transform", "BoxCollider"})},
        {"existing 2D body", {&ClassType::Rigidbody2D}, &ClassType::Rigidbody,
            "Can't add component 'Rigidbody' to Probe because it conflicts with the existing 'Rigidbody2D' derived component!",
            Names({"Transform", "Rigidbody2D"})},
        {"filter and sprite", {&ClassType::MeshFilter}, &ClassType::SpriteRenderer,
            "Can't add component 'SpriteRenderer' to Probe because it conflicts with the existing 'MeshFilter' derived component!",
            Names({"Transform", "MeshFilter"})},
        {"abstract requirement", {}, &NeedsAbstract,
            "Adding component failed. Add required component of type 'FixtureConcreteA' or 'FixtureConcreteB' to the game object 'Probe' first.",
            Names({"Transform"})},
        {"abstract type", {}, &ClassType::Collider,
            "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead.",
            Names({"Transform"})},
        {"not a component", {}, &ClassType::Material, "Can't add component because 'Material' is not derived from Component.",
            Names({"Transform"})},
    };
    for (const auto& c : cases)
    {
        GameObject* go = Probe(c.existing);
        // Taken after the probe is built, so the difference covers only the add itself. The
        // instance ID map would also reveal an object that was created but never reached the
        // component list.
        const uint32_t liveBefore = GetInstanceIDMap()->Size();
        core::string error;
        Component* added = AddComponentChecked(go, c.added, nullptr, &error);
        EXPECT_STREQ(error.c_str(), c.error) << c.name;
        EXPECT_EQ(Classes(*go), c.after) << c.name;
        if (*c.error != 0)
        {
            EXPECT_EQ(added, nullptr) << c.name;
            EXPECT_EQ(GetInstanceIDMap()->Size(), liveBefore) << c.name << ": nothing was created";
        }
        else
        {
            ASSERT_NE(added, nullptr) << c.name;
            EXPECT_EQ(added->GetType(), c.added) << c.name;
            // Requirements are added first, so the requested component has to be last. For
            // FixtureA the list is Transform, FixtureC, FixtureB, FixtureA.
            EXPECT_EQ(go->GetComponentPtrAtIndex(go->GetComponentCount() - 1), added) << c.name;
        }
    }

    GameObject* doomed = Probe();
    // Marks the object as being destroyed without deleting it, so it can still be passed in and
    // the refusal checked.
    doomed->WillDestroyGameObject();
    core::string error;
    EXPECT_EQ(AddComponentChecked(doomed, &A, nullptr, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add component to object that is being destroyed.");
    // The error pointer is optional. A refusal with no place for its text must return null without
    // writing through it.
    EXPECT_EQ(AddComponentChecked(nullptr, &A, nullptr, nullptr), nullptr);
    EXPECT_EQ(AddComponentChecked(doomed, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(AddComponentTest, ByNameDropsThePrefixAndFindsNativeClassesBeforeScripts)
{
    scripting.AddClass("Mover");
    scripting.AddClass("MeshFilter"); // a script of a native class's name never wins
    const struct
    {
        // Material and Nope fail at different steps: Material is found as a native class and then
        // rejected as no component, while Nope is found neither as a native class nor as a script.
        const char* name;
        const char* error;
        // Null means that the add is refused. A script shows up as MonoBehaviour, the native class
        // behind it, so Mover and its prefixed form expect that name.
        const char* createdClass;
    } cases[] = {
        {"MeshFilter", "", "MeshFilter"},
        {"OndrelEngine.MeshFilter", "", "MeshFilter"},
        {"Mover", "", "MonoBehaviour"},
        {"OndrelEngine.Mover", "", "MonoBehaviour"},
        {"Material", "Can't add component because 'Material' is not derived from Component.", nullptr},
        {"Nope", "Can't add component because class 'Nope' doesn't exist!", nullptr},
        {"", "Can't add component because class '' doesn't exist!", nullptr},
    };
    for (const auto& c : cases)
    {
        GameObject* go = Probe();
        core::string error;
        Component* added = AddComponentByName(go, c.name, &error);
        EXPECT_STREQ(error.c_str(), c.error) << c.name;
        if (c.createdClass != nullptr)
        {
            ASSERT_NE(added, nullptr) << c.name;
            EXPECT_STREQ(added->GetType()->className, c.createdClass) << c.name;
        }
        else
            EXPECT_EQ(added, nullptr) << c.name;
    }
    EXPECT_EQ(AddComponentByName(Probe(), nullptr, nullptr), nullptr);
}

TEST_F(AddComponentTest, ScriptChecksMapClassCodesToMessages)
{
    const struct
    {
        // The raw codes -2 and 7 both end in the message about deriving from MonoBehaviour, so a
        // code without its own text is still refused.
        int check;
        bool editor;
        const char* error;
    } cases[] = {
        {kScriptClassValid, true, ""},
        {kScriptClassNameMismatch, true, "Can't add script behaviour Probe%. The scripts file name does not match the name of the class defined in the script!"},
        {kScriptClassInterface, true, "Can't add script behaviour Probe%. The script can't be an interface!"},
        {kScriptClassInterface, false, "Can't add script behaviour Probe%. The script can't be an interface!"},
        {kScriptClassAbstract, false, "Can't add script behaviour Probe%. The script class can't be abstract!"},
        {kScriptClassNotCompiled, false, "Script Probe% has not finished compilation yet. Please wait until compilation of the script has finished and try again."},
        {kScriptClassGeneric, false, "Can't add script behaviour Probe%. Generic MonoBehaviours are not supported!"},
        {-2, false, "Can't add script behaviour Probe%. The script needs to derive from MonoBehaviour!"},
        {7, false, "Can't add script behaviour Probe%. The script needs to derive from MonoBehaviour!"},
    };
    // Each case gets its own class, ProbeScript0 to ProbeScript8, so that a lookup by name can't
    // reach a class added for an earlier case.
    int n = 0;
    for (const auto& c : cases)
    {
        const std::string className = "ProbeScript" + std::to_string(n++);
        FakeClass& klass = scripting.AddClass(className.c_str());
        klass.check = c.check;
        klass.editor = c.editor;
        std::string expected = c.error;
        // The editor test comes after the name check and before the other codes.
        if (c.editor && c.check != kScriptClassValid && c.check != kScriptClassNameMismatch)
            expected = "Can't add script behaviour " + className + " because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.";
        // Puts the class name where the table has Probe%, which is six characters long: the second
        // case then expects ProbeScript1. The valid case and the editor text have no mark and stay
        // as they are.
        const size_t mark = expected.find("Probe%");
        if (mark != std::string::npos)
            expected.replace(mark, 6, className);
        core::string error;
        Component* added = AddComponentByName(Probe(), className.c_str(), &error);
        EXPECT_EQ(std::string(error.c_str()), expected) << className;
        EXPECT_EQ(added == nullptr, !expected.empty()) << className;
    }

    FakeClass& unscripted = scripting.AddClass("Unscripted");
    // A class can exist without a script object behind it. The checked path refuses it here, while
    // the managed entry tested further down has the script made on demand.
    unscripted.hasScript = false;
    core::string error;
    EXPECT_EQ(AddComponentChecked(Probe(), &ClassType::MonoBehaviour, ClassPtr(&unscripted), &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add script behaviour because the script couldn't be found.");
}

TEST_F(AddComponentTest, SingleInstanceAndRequiredComponentAttributes)
{
    FakeClass& single = scripting.AddClass("Single");
    // DerivedSingle sets nothing itself, but it is a Single and so blocks a Single from being
    // added next to it.
    single.singleInstance = true;
    FakeClass& derived = scripting.AddClass("DerivedSingle", &single);
    FakeClass& helper = scripting.AddClass("Helper");
    FakeClass& unscripted = scripting.AddClass("NoScript");
    unscripted.hasScript = false;
    // A required class in an engine namespace stands for the native component of the same name.
    // The lower-case spelling here and the nested OndrelEngine.Rendering below both count.
    FakeClass& nativeBody = scripting.AddClass("Rigidbody", nullptr, "ondrelengine");
    FakeClass& nativeFilter = scripting.AddClass("MeshFilter", nullptr, "OndrelEngine");
    FakeClass& nativeSprite = scripting.AddClass("SpriteRenderer", nullptr, "OndrelEngine.Rendering");
    FakeClass& needy = scripting.AddClass("Needy");
    // The third requirement has no script and is skipped without an error, which is why Needy
    // creates three components: Helper, Rigidbody and itself.
    needy.required = {&helper, &nativeBody, &unscripted};
    FakeClass& torn = scripting.AddClass("Torn");
    // These two conflict with each other, not with anything on the probe. The planned components
    // have to be checked against one another before the first is created; otherwise a MeshFilter
    // would be left behind.
    torn.required = {&nativeFilter, &nativeSprite};

    const struct
    {
        const char* name;
        std::vector<FakeClass*> existingScripts;
        std::vector<const TypeRecord*> existing;
        FakeClass* added;
        const char* error;
        // Counts the requirements too. When Rigidbody or Helper is already on the probe, Needy
        // needs one fewer, so the number is 2 in place of 3.
        size_t created;
    } cases[] = {
        {"single twice", {&single}, {}, &single, "Can't add 'Single' to Probe because a 'Single' is already added to the game object!", 0},
        {"single after derived", {&derived}, {}, &single,
            "Can't add 'Single' to Probe because a 'DerivedSingle' is already added to the game object!\nA GameObject can only contain one 'Single' component.", 0},
        {"other script beside single", {&single}, {}, &helper, "", 1},
        {"scripted and native requirements", {}, {}, &needy, "", 3},
        {"present native requirement", {}, {&ClassType::Rigidbody}, &needy, "", 2},
        {"present script requirement", {&helper}, {}, &needy, "", 2},
        {"conflicting attributes", {}, {}, &torn, "Can't add component 'SpriteRenderer' to Probe because it conflicts with the 'MeshFilter' derived component!", 0},
    };
    for (const auto& c : cases)
    {
        GameObject* go = Probe(c.existing);
        for (FakeClass* klass : c.existingScripts)
            AddScript(*go, klass);
        const int before = go->GetComponentCount();
        core::string error;
        Component* added = AddComponentChecked(go, &ClassType::MonoBehaviour, ClassPtr(c.added), &error);
        EXPECT_STREQ(error.c_str(), c.error) << c.name;
        EXPECT_EQ(static_cast<size_t>(go->GetComponentCount() - before), c.created) << c.name;
        if (c.created > 0)
        {
            ASSERT_NE(added, nullptr) << c.name;
            // The native type is MonoBehaviour for every script, so the class and the script's
            // instance ID are what prove that the right one was set up.
            EXPECT_EQ(static_cast<FakeScriptBehaviour*>(added)->klass, c.added) << c.name;
            EXPECT_EQ(static_cast<FakeScriptBehaviour*>(added)->scriptID, scripting.ScriptFor(c.added)->GetInstanceID()) << c.name;
        }
    }

    // Needy's requirements come first, in attribute order: Helper, then the native body.
    GameObject* go = Probe();
    AddComponentChecked(go, &ClassType::MonoBehaviour, ClassPtr(&needy), nullptr);
    EXPECT_EQ(Classes(*go), Names({"Transform", "MonoBehaviour", "Rigidbody", "MonoBehaviour"}));
    // Class names can't tell the two scripts apart, so the class is read from slot 1; slot 0 is
    // the Transform.
    EXPECT_EQ(static_cast<FakeScriptBehaviour*>(go->GetComponentPtrAtIndex(1))->klass, &helper);

    // Setting the class runs managed code, which may destroy the new component.
    scripting.onSetClass = [](FakeScriptBehaviour& behaviour) { DeleteObjectInternal(&behaviour); };
    // The component is gone by the time the add finishes, so the result has to be null and not a
    // pointer to a deleted object.
    EXPECT_EQ(AddComponentChecked(Probe(), &ClassType::MonoBehaviour, ClassPtr(&helper), nullptr), nullptr);
}

TEST_F(AddComponentTest, ManagedEntryLogsItsRefusals)
{
    FakeClass& mover = scripting.AddClass("Mover");
    FakeClass& fresh = scripting.AddClass("Fresh");
    fresh.hasScript = false;
    FakeClass& filter = scripting.AddClass("MeshFilter", &scripting.monoBehaviour, "OndrelEngine");
    filter.parent = nullptr; // a native class's managed side, not a script
    FakeClass& foreign = scripting.AddClass("Stranger");
    // Without a parent the class is not a MonoBehaviour, so its name is looked up among the native
    // types. Stranger has no match there; Collider below has one, but it is abstract and is
    // refused by the add itself.
    foreign.parent = nullptr;
    FakeClass& collider = scripting.AddClass("Collider");
    collider.parent = nullptr;
    const struct
    {
        const char* name;
        FakeClass* type;
        const char* message;
        int line;
        int mode;
        bool added;
    } cases[] = {
        {"null type", nullptr, "AddComponent asking for invalid type", 54, 0x200, false},
        {"the script base", &scripting.monoBehaviour,
            "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead.", 61, 1, false},
        {"unknown native", &foreign, "AddComponent asking for \"Stranger\" which is not a Ondrel engine type.", 71, 0x200, false},
        {"refused native", &collider,
            "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead.", 97, 4,
            false},
        {"script", &mover, nullptr, 0, 0, true},
        {"script made on demand", &fresh, nullptr, 0, 0, true},
        {"native", &filter, nullptr, 0, 0, true},
    };
    for (const auto& c : cases)
    {
        GameObject* go = Probe();
        LogCapture log;
        ScriptingObjectPtr managed = GameObject_Internal_AddComponentWithType(go, c.type != nullptr ? ClassPtr(c.type) : nullptr);
        EXPECT_EQ(managed != nullptr, c.added) << c.name;
        if (c.message == nullptr)
        {
            EXPECT_TRUE(log.Entries().empty()) << c.name;
            // Here the managed object compares equal to the address of the native component, which
            // ties the result to the last entry of the list.
            EXPECT_EQ(managed, go->GetComponentPtrAtIndex(go->GetComponentCount() - 1)) << c.name;
            continue;
        }
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_EQ(log.Entries()[0].message, c.message) << c.name;
        EXPECT_EQ(log.Entries()[0].line, c.line) << c.name;
        EXPECT_EQ(log.Entries()[0].mode, c.mode) << c.name;
        EXPECT_EQ(log.Entries()[0].file, "") << c.name;
    }
    // Fresh is the one class without a script; Mover already had its own and the native filter
    // needs none.
    EXPECT_EQ(scripting.scriptsCreated, 1);
    LogCapture log;
    // A null game object is refused with a single log entry too, even though the class is valid.
    EXPECT_EQ(GameObject_Internal_AddComponentWithType(nullptr, ClassPtr(&mover)), nullptr);
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(AddComponentTest, ListsOfNamesAndNewGameObjects)
{
    LogCapture log;
    GameObject* go = Probe();
    // A null name ends the list, and the cast gives it the same pointer type as the names. A
    // refused name doesn't stop the rest: FixtureMulti is added between two failures.
    AddComponentsByName(go, "Nope", "FixtureMulti", "Material", static_cast<const char*>(nullptr));
    EXPECT_EQ(Classes(*go), Names({"Transform", "FixtureMulti"}));
    EXPECT_EQ(LineOf(log, "Can't add component because class 'Nope' doesn't exist!"), 782);
    EXPECT_EQ(LineOf(log, "Can't add component because 'Material' is not derived from Component."), 790);

    GameObject* scripted = CreateGameObjectForScripts(nullptr);
    EXPECT_STREQ(scripted->GetName(), "New Game Object");
    EXPECT_TRUE(scripted->IsActive());
    EXPECT_EQ(Classes(*scripted), Names({"Transform"}));
    EXPECT_STREQ(CreateGameObjectForScripts("Named")->GetName(), "Named");

    // The arguments are name, hide flags, active state and then component names up to the null.
    // The listed Transform appears once, and FixtureA still brings its requirements.
    GameObject* hidden = CreateGameObjectWithComponentsAndFlags("Hidden", 1, false, "Transform", "FixtureA", static_cast<const char*>(nullptr));
    EXPECT_FALSE(hidden->IsActive());
    EXPECT_EQ(hidden->GetHideFlags(), 1u);
    EXPECT_EQ(Classes(*hidden), Names({"Transform", "FixtureC", "FixtureB", "FixtureA"}));
    // The flags go to the component as well as to its game object; index 3 is FixtureA.
    EXPECT_EQ(hidden->GetComponentPtrAtIndex(3)->GetHideFlags(), 1u);
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(AddComponentTest, TransformsAreAddedOnceOrReplacedAndTheObjectModelUsesTheseRules)
{
    // The last argument leaves out the Transform, so the one added next becomes the first
    // component.
    GameObject* bare = MakeGameObject("Bare", true, false);
    Component* transform = AddComponentByName(bare, "Transform", nullptr);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(bare->GetComponentPtrAtIndex(0), transform);

    GameObject* go = Probe();
    Component* rect = AddComponentChecked(go, &ClassType::RectTransform, nullptr, nullptr);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(Classes(*go), Names({"RectTransform"})) << "the rect transform replaces the transform in place";
    core::string error;
    // Replacement works in one direction: a plain Transform does not take the place of a
    // RectTransform.
    EXPECT_EQ(AddComponentInternal(*go, &ClassType::Transform, nullptr, nullptr, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add a RectTransform component because one is already added.");

    // The object model's add primitive plans requirements too.
    GameObject* viaModel = Probe();
    EXPECT_EQ(AddComponentOfType(*viaModel, LifecycleTest::FixtureTypes::A)->GetType(), &LifecycleTest::FixtureTypes::A);
    EXPECT_EQ(Classes(*viaModel), Names({"Transform", "FixtureC", "FixtureB", "FixtureA"}));
}
