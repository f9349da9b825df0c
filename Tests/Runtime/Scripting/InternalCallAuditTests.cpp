// The binding audit: the checked-in lists of bound and pending internal calls against the
// registration routines, the managed name list and the managed bindings of the linked assemblies.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
// Matched at position 0 of a binding's name. Bindings of other namespaces, such as those of test
// fixtures, are left out of the audit.
constexpr const char* kCheckedPrefix = "OndrelEngine.";

// One name per line, in file order with duplicates kept. A file that cannot be opened gives an
// empty list.
std::vector<std::string> ReadNameList(const std::string& path)
{
    std::vector<std::string> names;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
    {
        // Also drops the carriage return of a CRLF file. On a blank line the search returns npos,
        // and npos + 1 wraps to 0, so the whole line is erased.
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (!line.empty() && line[0] != '#')
            names.push_back(line);
    }
    return names;
}

// "A.B::C(System.Int32)" becomes "A.B::C". Without a parenthesis, find returns npos and the text
// comes back whole.
std::string WithoutParameters(const std::string& text)
{
    return text.substr(0, text.find('('));
}

// Everything the audit reads is passed in here, so a test can set up a small disagreement without
// the global tables. The two pointers are borrowed: they must be set before the audit runs and
// outlive it.
struct AuditInput
{
    const InternalCallRegistrationList* list = nullptr;
    std::vector<std::string> bound;
    std::vector<std::string> pending;
    std::vector<mr::BindingRecord> bindings;
    const mr::InternalCallRegistry* registry = nullptr;
};

// Every way the lists, the routines and the bindings disagree, one text each.
std::vector<std::string> AuditInternalCalls(const AuditInput& in)
{
    std::vector<std::string> failures;
    // The sets serve the lookups, while the loops walk the vectors, so failures come out in the
    // order of the lists.
    const std::set<std::string> bound(in.bound.begin(), in.bound.end());
    const std::set<std::string> pending(in.pending.begin(), in.pending.end());
    for (const std::string& name : in.bound)
    {
        const int index = FindInternalCallIndex(name.c_str());
        if (index < 0)
            failures.push_back("bound but not a managed internal-call name: " + name);
        else if (in.list->GetRoutine(index) == nullptr)
            failures.push_back("bound but without a registration routine: " + name);
    }
    // The opposite direction of the loop above: from the full table of names back to the bound
    // list. The attach count is checked apart from that, so one name can be reported for both
    // reasons.
    for (size_t i = 0; i < kInternalCallCount; ++i)
    {
        if (in.list->GetRoutine(i) != nullptr && bound.count(GetInternalCallName(i)) == 0)
            failures.push_back(std::string("a registration routine not in BoundInternalCalls.txt: ") + GetInternalCallName(i));
        if (in.list->GetAttachCount(i) > 1)
            failures.push_back(std::string("attached twice: ") + GetInternalCallName(i));
    }
    // Names without parameters, so overloads share one entry.
    std::set<std::string> bindingNames;
    for (const mr::BindingRecord& binding : in.bindings)
    {
        const std::string text = binding.m_Name;
        if (text.rfind(kCheckedPrefix, 0) != 0)
            continue; // fixtures' bindings
        const std::string name = WithoutParameters(text);
        // Recorded before the pending branch can skip the rest; otherwise the last loop would
        // report every pending name as having no binding.
        bindingNames.insert(name);
        // Looked up with the parameter list, though a native may be registered under the bare
        // name.
        const bool resolves = in.registry->Resolve(text.c_str()) != nullptr;
        // A pending name covers all its overloads. It may stay unresolved, but once a native
        // answers, the entry is out of date and is reported. Shapes are not compared while the
        // name is pending.
        if (pending.count(name))
        {
            if (resolves)
                failures.push_back("resolves but is still listed in PendingInternalCalls.txt: " + name);
            continue;
        }
        if (!resolves)
        {
            failures.push_back("a managed binding without a native function: " + text);
            continue;
        }
        // Shapes are compared only when both sides recorded one; a null on either side means there
        // is nothing to compare.
        const char* registered = in.registry->ResolveShape(text.c_str());
        const char* expected = binding.m_Shape != nullptr ? binding.m_Shape() : nullptr;
        if (registered != nullptr && expected != nullptr && std::string(registered) != expected)
            failures.push_back("registered as " + std::string(registered) + " but called as " + expected + ": " + text);
    }
    // Catches pending entries whose managed binding was renamed or removed.
    for (const std::string& name : in.pending)
    {
        if (bindingNames.count(name) == 0)
            failures.push_back("pending without a managed binding: " + name);
    }
    return failures;
}

// The listed names without a routine, per managed class.
std::string UnboundNamesPerClass(const InternalCallRegistrationList& list)
{
    std::map<std::string, std::vector<std::string>> perClass;
    // The map sorts by class name, so this list keeps the classes in the order in which the table
    // first names them.
    std::vector<std::string> order;
    for (size_t i = 0; i < kInternalCallCount; ++i)
    {
        if (list.GetRoutine(i) != nullptr)
            continue;
        const std::string name = GetInternalCallName(i);
        // "OndrelEngine.Time::get_time" is split into "OndrelEngine.Time" and, two characters past
        // the separator's start, "get_time".
        const std::string className = name.substr(0, name.find("::"));
        if (perClass.count(className) == 0)
            order.push_back(className);
        perClass[className].push_back(name.substr(name.find("::") + 2));
    }
    std::string text;
    for (const std::string& className : order)
    {
        text += className + " (" + std::to_string(perClass[className].size()) + "):";
        for (const std::string& method : perClass[className])
            text += " " + method;
        text += "\n";
    }
    return text;
}

void NoRoutine() {}
// A shape is the result's code followed by the parameter codes in parentheses, with v for no
// result.
const char* ShapeOfIntFunction() { return "i(i)"; }
const char* ShapeOfVoidFunction() { return "v()"; }
// Fills the slot field of the hand-made binding records; the audit reads only their name and
// shape.
std::atomic<void*> g_UnusedSlot{nullptr};
int NativeInt(int v) { return v; }
} // namespace

TEST(InternalCallAudit, CheckedInListsAgreeWithRoutinesAndBindings)
{
    mr::InternalCallRegistry& registry = mr::InternalCallRegistry::Global();
    // Must come before the audit, which looks the bindings up in the global registry.
    RegisterAllInternalCalls();
    AuditInput in;
    in.list = &GetInternalCallRegistrationList();
    in.bound = ReadNameList(TestSupport::SourcePath("Tests/Runtime/Scripting/BoundInternalCalls.txt"));
    in.pending = ReadNameList(TestSupport::SourcePath("Tests/Runtime/Scripting/PendingInternalCalls.txt"));
    in.bindings = mr::AllBindings();
    in.registry = &registry;
    // A non-fatal failure for each text, so that one run shows all the disagreements.
    for (const std::string& failure : AuditInternalCalls(in))
        ADD_FAILURE() << failure;
    // Printed for information only: a name without a routine does not fail the test unless the
    // bound list claims it.
    std::printf("internal calls without a registration routine (%zu of %zu):\n%s", kInternalCallCount - in.list->GetAttachedCount(),
        kInternalCallCount, UnboundNamesPerClass(*in.list).c_str());
}

TEST(InternalCallAudit, EachDisagreementIsReported)
{
    InternalCallRegistrationList list;
    {
        // Captures the console during the attachments only; the inner scope ends it before the
        // audit.
        ConsoleCapture quiet;
        list.Attach("OndrelEngine.Time::get_deltaTime", &NoRoutine);
        // The second attachment of the same name brings its count to 2, which gives the "attached
        // twice" failure.
        list.Attach("OndrelEngine.Time::get_deltaTime", &NoRoutine);
        list.Attach("OndrelEngine.Time::get_time", &NoRoutine);
    }
    mr::InternalCallRegistry registry;
    registry.Add("OndrelEngine.Time::get_deltaTime", reinterpret_cast<void*>(&NativeInt), "i(i)");
    registry.Add("OndrelEngine.Time::get_time", reinterpret_cast<void*>(&NativeInt), "i(i)");
    AuditInput in;
    in.list = &list;
    // The first name is properly bound, the second is known but has no routine, and the third is
    // not in the table at all. Among the pending names below, one resolves and the other has no
    // binding.
    in.bound = {"OndrelEngine.Time::get_deltaTime", "OndrelEngine.Time::get_unscaledTime", "OndrelEngine.Time::NotListed"};
    in.pending = {"OndrelEngine.Time::get_time", "OndrelEngine.Time::get_timeScale"};
    in.bindings = {
        {"OndrelEngine.Time::get_deltaTime(System.Int32)", &g_UnusedSlot, &ShapeOfVoidFunction}, // shape differs
        {"OndrelEngine.Time::get_time()", &g_UnusedSlot, &ShapeOfIntFunction},                   // pending, yet resolves
        {"OndrelEngine.Time::get_realtimeSinceStartup()", &g_UnusedSlot, &ShapeOfIntFunction},   // no native
        {"FixtureNs.Thing::Unchecked()", &g_UnusedSlot, &ShapeOfIntFunction},                    // outside the checked names
    };
    in.registry = &registry;
    const std::vector<std::string> failures = AuditInternalCalls(in);
    const std::vector<std::string> expected = {
        "bound but without a registration routine: OndrelEngine.Time::get_unscaledTime",
        "bound but not a managed internal-call name: OndrelEngine.Time::NotListed",
        "attached twice: OndrelEngine.Time::get_deltaTime",
        "a registration routine not in BoundInternalCalls.txt: OndrelEngine.Time::get_time",
        "registered as i(i) but called as v(): OndrelEngine.Time::get_deltaTime(System.Int32)",
        "resolves but is still listed in PendingInternalCalls.txt: OndrelEngine.Time::get_time",
        "a managed binding without a native function: OndrelEngine.Time::get_realtimeSinceStartup()",
        "pending without a managed binding: OndrelEngine.Time::get_timeScale",
    };
    // The order is not checked. As the expected texts are all different, finding each one and then
    // matching the count rules out extra failures, including one for the fixture binding.
    for (const std::string& text : expected)
        EXPECT_NE(std::find(failures.begin(), failures.end(), text), failures.end()) << text;
    EXPECT_EQ(failures.size(), expected.size());
    const std::string unbound = UnboundNamesPerClass(list);
    // The number after the parenthesis is left open because it depends on the size of the name
    // table. An attached method must be missing from the text.
    EXPECT_NE(unbound.find("OndrelEngine.Time ("), std::string::npos);
    EXPECT_EQ(unbound.find(" get_deltaTime"), std::string::npos);
}

TEST(InternalCallAudit, TypedRegistrationRecordsTheShape)
{
    // No shape is passed in: "i(i)" has to come from the function's own type, int(int). The name
    // lies outside the engine's namespace, so this entry in the global registry stands in for no
    // engine call.
    Scripting::RegisterInternalCall("AuditFixture.Thing::Typed", &NativeInt);
    const char* shape = mr::InternalCallRegistry::Global().ResolveShape("AuditFixture.Thing::Typed(System.Int32)");
    ASSERT_NE(shape, nullptr);
    EXPECT_STREQ(shape, "i(i)");
    EXPECT_EQ(mirrak_resolve_internal_call("AuditFixture.Thing::Typed(System.Int32)"), reinterpret_cast<const void*>(&NativeInt));
}

namespace
{
// The shape code a parameter's managed type fixes, or 0 where the text alone does not tell (an
// engine enum is an integer, an engine class an object pointer).
char ShapeOfManagedParameter(const std::string& type)
{
    if (type == "System.Int32")
        return 'i';
    if (type == "System.Single")
        return 'f';
    if (type == "System.Boolean")
        return 'b';
    // References, marked by a trailing '&', and arrays are passed as pointers whatever their
    // element type. The type must not be empty, since back() needs a character; the size test
    // keeps the subtraction from wrapping.
    if (type == "System.String" || type == "System.Array" || type == "System.IntPtr" || type == "System.Object" || type.back() == '&' ||
        (type.size() > 2 && type.compare(type.size() - 2, 2, "[]") == 0))
        return 'p';
    return 0;
}

// The mismatch between a binding's call shape and its resolved name, or "" when they agree:
// the parameters follow the name's, after an object pointer for `this` on instance calls.
std::string ShapeDisagreement(const std::string& name, const std::string& shape)
{
    const size_t open = name.find('('), close = name.rfind(')');
    std::vector<std::string> parameters;
    // The text between the parentheses. When it is empty the loop below does not run, so "()"
    // gives no parameters instead of one empty one.
    std::string inner = name.substr(open + 1, close - open - 1);
    for (size_t start = 0; !inner.empty();)
    {
        const size_t comma = inner.find(',', start);
        // For the last parameter comma is npos, and the oversized length makes substr take the
        // rest of the text.
        parameters.push_back(inner.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // For "v(pif)" the parenthesis is at 1 and the size is 6, so three characters from position 2
    // are taken: "pif".
    const std::string codes = shape.substr(shape.find('(') + 1, shape.size() - shape.find('(') - 2);
    // Equal counts are a static call; one code more is an instance call with `this` in front. Any
    // other difference is a mismatch.
    if (codes.size() != parameters.size() && codes.size() != parameters.size() + 1)
        return "parameter count";
    if (codes.size() == parameters.size() + 1 && codes[0] != 'p')
        return "this is not an object pointer";
    // 1 for an instance call and 0 for a static one. With "pif" and the parameters Int32 and
    // Single, the codes compared are i and f. The index in the message counts the name's
    // parameters from 0, without `this`.
    const size_t offset = codes.size() - parameters.size();
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const char expected = ShapeOfManagedParameter(parameters[i]);
        if (expected != 0 && codes[offset + i] != expected)
            return "parameter " + std::to_string(i) + " (" + parameters[i] + ")";
    }
    return "";
}

// End the prefix with "(" to get one method and its overloads; without it, longer names that start
// the same way match too.
std::vector<mr::BindingRecord> BindingsNamed(const std::string& prefix)
{
    std::vector<mr::BindingRecord> found;
    for (const mr::BindingRecord& binding : mr::AllBindings())
    {
        if (std::string(binding.m_Name).rfind(prefix, 0) == 0)
            found.push_back(binding);
    }
    return found;
}
} // namespace

TEST(InternalCallAudit, BindingShapesFollowTheirResolvedNames)
{
    for (const mr::BindingRecord& binding : mr::AllBindings())
    {
        const std::string name = binding.m_Name;
        // The shape function is called below, so bindings without one are skipped.
        if (name.rfind(kCheckedPrefix, 0) != 0 || binding.m_Shape == nullptr)
            continue;
        EXPECT_EQ(ShapeDisagreement(name, binding.m_Shape()), "") << name << " as " << binding.m_Shape();
    }
    // Results, instance pointers, enums and value references the name does not spell.
    const struct
    {
        const char* prefix;
        const char* shape;
    } cases[] = {
        {"OndrelEngine.Material::SetFloatImpl(", "v(pif)"},
        {"OndrelEngine.Material::INTERNAL_CALL_SetColorImpl(", "v(pip)"},
        {"OndrelEngine.Texture2D::Internal_Create(", "v(piiibbp)"},
        {"OndrelEngine.Mesh::SetIndicesImpl(", "b(piipibi)"},
        {"OndrelEngine.Mesh::GetAllocArrayFromChannelImpl(", "p(piii)"},
        {"OndrelEngine.Graphics::INTERNAL_CALL_Internal_BlitMaterial(", "v(pppibpp)"},
        {"OndrelEngine.RenderSettings::set_ambientMode(", "v(i)"},
        {"OndrelEngine.RenderTexture::INTERNAL_CALL_GetTemporary_Internal(", "p(p)"},
        {"OndrelEngine.Shader::PropertyToID(", "i(p)"},
        {"OndrelEngine.SortingLayer::GetLayerValueFromID(", "i(i)"},
        {"OndrelEngine.CullingGroup::FinalizerFailure(", "v(p)"},
    };
    for (const auto& c : cases)
    {
        const std::vector<mr::BindingRecord> found = BindingsNamed(c.prefix);
        // Fatal, since the next line reads the first record. An added overload also stops here, as
        // the prefix would no longer pick out a single binding.
        ASSERT_EQ(found.size(), 1u) << c.prefix;
        EXPECT_STREQ(found[0].m_Shape(), c.shape) << c.prefix;
    }
}

TEST(InternalCallAudit, AnAwaitingBindingPassesUntilItsNativeArrives)
{
    const std::string name = "OndrelEngine.Material::SetPass";
    InternalCallRegistrationList list;
    mr::InternalCallRegistry registry;
    AuditInput in;
    in.list = &list;
    // A binding taken from the linked assemblies, checked against an empty list and an empty
    // registry, so the only failures can come from this one name.
    in.bindings = BindingsNamed(name + "(");
    ASSERT_EQ(in.bindings.size(), 1u);
    in.registry = &registry;
    const std::string text = in.bindings[0].m_Name;

    in.pending = {name};
    EXPECT_TRUE(AuditInternalCalls(in).empty()); // awaiting and listed
    in.pending = {};
    EXPECT_EQ(AuditInternalCalls(in), (std::vector<std::string>{"a managed binding without a native function: " + text}));
    // The function serves only as an address and is not called, so its real signature need not
    // match the shape given.
    registry.Add(name.c_str(), reinterpret_cast<void*>(&NativeInt), "b(pi)");
    in.pending = {name};
    EXPECT_EQ(AuditInternalCalls(in), (std::vector<std::string>{"resolves but is still listed in PendingInternalCalls.txt: " + name}));
    // The bound list stays empty here: no routine is attached in this list, so naming the call
    // there would be a failure of its own.
    in.pending = {};
    EXPECT_TRUE(AuditInternalCalls(in).empty()); // moved to the bound list
    // The later registration under the same name takes the place of the first, so the audit now
    // sees "b(i)". The call still resolves; only the comparison of shapes notices the lost object
    // pointer.
    registry.Add(name.c_str(), reinterpret_cast<void*>(&NativeInt), "b(i)"); // a static shape for an instance call
    EXPECT_EQ(AuditInternalCalls(in), (std::vector<std::string>{"registered as b(i) but called as b(pi): " + text}));
}
