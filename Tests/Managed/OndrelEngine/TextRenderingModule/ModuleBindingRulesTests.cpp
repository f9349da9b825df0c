// The feature-module assemblies as the engine finds them (the text rendering and canvas class
// caches filled from them), and the binding rules their bindings follow: a bare registration
// serves a typed name, a missing native raises on every call and is never cached, and every
// wrapper of a class shares one slot per binding.
#include <string>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/TextRenderingModule/TextGenerator.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace ModuleBindingRulesTests
{
using OndrelEngine::TextGenerator;
using Fake = ScriptingTestHarness::FakeInternalCall;

std::atomic<void*>* SlotOf(const std::string& name)
{
    for (const mr::BindingRecord& record : mr::AllBindings())
        if (name == record.m_Name)
            return record.m_Slot;
    return nullptr;
}

TEST(FeatureModules, TheCanvasAndTextCachesFillFromTheirAssemblies)
{
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    ScriptingTestHarness::ScriptingWorld world(
        {"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly});
    ReleaseUIScriptingClasses();
    ReleaseTextRenderingScriptingClasses();
    ScriptingTestHarness::LogEntryCapture log;
    EXPECT_NE(GetUIScriptingClasses()->sendWillRenderCanvases, nullptr);
    const TextRenderingScriptingClasses& text = *GetTextRenderingScriptingClasses();
    EXPECT_NE(text.characterInfo, nullptr);
    EXPECT_NE(text.invokeFontTextureRebuilt, nullptr);
    EXPECT_NE(text.textGenerator, nullptr);
    EXPECT_NE(text.uiCharInfo, nullptr);
    EXPECT_NE(text.uiLineInfo, nullptr);
    EXPECT_NE(text.uiVertex, nullptr);
    EXPECT_EQ(log.Entries().size(), 0u);
    ReleaseUIScriptingClasses();
    ReleaseTextRenderingScriptingClasses();
}

class BindingRules : public ::testing::Test
{
protected:
    ScriptHarness::Harness harness{{OndrelEngine::kTextRenderingModuleAssembly}};
    Fake init{"OndrelEngine.TextGenerator::Init", +[](mr::Ref<TextGenerator>) {}};
};

TEST_F(BindingRules, ABareRegistrationServesTheTypedNameAndWrappersShareTheSlot)
{
    // Counted afresh on every run of the case (a repeated run keeps the static).
    static int s_Calls;
    s_Calls = 0;
    Fake lines{"OndrelEngine.TextGenerator::get_lineCount", +[](mr::Ref<TextGenerator>) {
                   ++s_Calls;
                   return int32_t(3);
               }};
    std::atomic<void*>* slot = SlotOf("OndrelEngine.TextGenerator::get_lineCount()");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->load(), nullptr);
    mr::Ref<TextGenerator> first = mr::New<TextGenerator>(), second = mr::New<TextGenerator>();
    EXPECT_EQ(first->get_lineCount(), 3);
    void* resolved = slot->load();
    EXPECT_NE(resolved, nullptr);
    EXPECT_EQ(second->get_lineCount(), 3);
    EXPECT_EQ(slot->load(), resolved);
    EXPECT_EQ(s_Calls, 2);
}

TEST_F(BindingRules, AMissingNativeRaisesWithTheWholeNameOnEveryCall)
{
    // The generator's character count with its native withdrawn for the test (registered as no
    // function, as a name nobody registered resolves).
    ScriptingTestHarness::FakeInternalCall withdrawn{"OndrelEngine.TextGenerator::get_characterCount",
        static_cast<int32_t (*)(mr::Ref<TextGenerator>)>(nullptr)};
    mr::Ref<TextGenerator> generator = mr::New<TextGenerator>();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([&] { generator->get_characterCount(); }),
            "MissingMethodException: OndrelEngine.TextGenerator::get_characterCount()");
    EXPECT_EQ(SlotOf("OndrelEngine.TextGenerator::get_characterCount()")->load(), nullptr);
}

TEST_F(BindingRules, FillingAListReplacesAShortArrayCopiesCountsAndAdvancesTheVersion)
{
    using Vertices = System::Collections::Generic::List<OndrelEngine::UIVertex>;
    mr::Ref<Vertices> list = mr::New<Vertices>(int32_t(2));
    list->Add(OndrelEngine::UIVertex{});
    const int32_t version = *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list.ObjectStart()) + Scripting::kManagedListVersionOffset);
    OndrelEngine::UIVertex records[5] = {};
    for (int i = 0; i < 5; ++i)
        records[i].position.x = static_cast<float>(i + 1);
    Scripting::FillManagedList(list.ObjectStart(), nullptr, records, 5);
    ASSERT_EQ(list->get_Count(), 5);
    EXPECT_EQ(list->get_Capacity(), 5);
    EXPECT_EQ(list->get_Item(4).position.x, 5.0f);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list.ObjectStart()) + Scripting::kManagedListVersionOffset), version + 1);
    Scripting::FillManagedList(list.ObjectStart(), nullptr, records, 2); // the array is kept
    EXPECT_EQ(list->get_Count(), 2);
    EXPECT_EQ(list->get_Capacity(), 5);
    Scripting::FillManagedList(list.ObjectStart(), nullptr, records, 0);
    EXPECT_EQ(list->get_Count(), 0);
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([&] { Scripting::FillManagedList<OndrelEngine::UIVertex>(nullptr, nullptr, records, 1); }),
        "ArgumentException: The results list cannot be null");
}
} // namespace ModuleBindingRulesTests
