// The managed text generator against a scripted native generator: the population cache, the
// settings it validates for non-dynamic fonts, the lazily filled result lists, the owned native's
// release-once rule, the record layouts, and the font-texture notification.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/TextRenderingModule/TextGenerator.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace TextGeneratorTests
{
using OndrelEngine::Font;
using OndrelEngine::TextGenerationSettings;
using OndrelEngine::TextGenerator;
using OndrelEngine::UIVertex;
using Fake = ScriptingTestHarness::FakeInternalCall;
template <class T>
using List = System::Collections::Generic::List<T>;

// The scripted native generator: what it was asked and what it answers.
struct NativeGenerator
{
    // How the tests tell a cache hit from a miss: a hit leaves this unchanged.
    int populations = 0;
    // Counts only releases that found a native still owned.
    int frees = 0;
    int vertexFills = 0;
    // The -1 values mean nothing has been asked yet, since 0 is an answer the tests look for.
    int32_t lastSize = -1;
    int32_t lastStyle = -1;
    bool lastBestFit = true;
    int32_t lastHorizontal = -1;
    // Handed back as the error of each population; anything but 0 also makes the native report
    // failure.
    uint32_t errors = 0;
    float width = 0.0f;
    // True by default, so fonts skip the checks for non-dynamic ones unless a test switches this
    // off.
    bool dynamic = true;
};
NativeGenerator g_Native;
// Only its address is used, as a non-zero value for the owned pointer.
uint8_t g_GeneratorNative;
// Every generator the fake made, held until the fixture ends: then their stand-in native goes,
// so that the collector's finalizer, which runs under the real natives, has nothing to free.
std::vector<uint32_t> g_Generators;

// The destructor's body runs before any member goes, so generators and fonts are detached while
// the fakes and the harness are still in place.
class TextGeneration : public ::testing::Test
{
protected:
    ScriptHarness::Harness harness{{OndrelEngine::kTextRenderingModuleAssembly}};
    Fake init{"OndrelEngine.TextGenerator::Init", +[](mr::Ref<TextGenerator> self) {
                  self->m_OwnedNativePtr.m_Value = reinterpret_cast<intptr_t>(&g_GeneratorNative);
                  g_Generators.push_back(mirrak_gchandle_new(self.ObjectStart(), false));
              }};
    // Clears the pointer after counting, so another release of the same generator adds nothing to
    // frees.
    Fake release{"OndrelEngine.TextGenerator::Dispose_cpp", +[](mr::Ref<TextGenerator> self) {
                     if (self->m_OwnedNativePtr.m_Value != 0)
                         ++g_Native.frees;
                     self->m_OwnedNativePtr.m_Value = 0;
                 }};
    // Of the long argument list, only the size, style, best fit and horizontal overflow are
    // recorded, after the managed side has adjusted them. It succeeds only when the scripted
    // errors are 0.
    Fake populate{"OndrelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp",
        +[](mr::Ref<TextGenerator>, mr::String, mr::Ref<Font>, OndrelEngine::Color&, int32_t size, float, float, OndrelEngine::FontStyle style, bool,
             bool bestFit, int32_t, int32_t, int32_t, int32_t horizontal, bool, OndrelEngine::TextAnchor, float, float, float, float, bool, bool,
             uint32_t& error) {
            ++g_Native.populations;
            g_Native.lastSize = size;
            g_Native.lastStyle = static_cast<int32_t>(style);
            g_Native.lastBestFit = bestFit;
            g_Native.lastHorizontal = horizontal;
            error = g_Native.errors;
            return error == 0;
        }};
    // The width is scripted, but the height is fixed at 10, which is the preferred height the
    // tests expect.
    Fake extents{"OndrelEngine.TextGenerator::INTERNAL_get_rectExtents",
        +[](mr::Ref<TextGenerator>, OndrelEngine::Rect& out) { out = OndrelEngine::Rect(0, 0, g_Native.width, 10); }};
    // Fills in four vertices whatever the text, so a count of 4 says that the copy ran and not how
    // long the text was.
    Fake vertices{"OndrelEngine.TextGenerator::GetVerticesInternal", +[](mr::Ref<TextGenerator>, mr::Ref<mr::Object> list) {
                      ++g_Native.vertexFills;
                      auto vertices = mr::Ref<List<UIVertex>>::FromObject(list.ObjectStart());
                      vertices->Clear();
                      for (int i = 0; i < 4; ++i)
                          vertices->Add(UIVertex{});
                  }};
    // Does nothing, which leaves cachedPtr for LiveFont to set.
    Fake create{"OndrelEngine.Font::Internal_CreateFont", +[](mr::Ref<Font>, mr::String) {}};
    // Read at call time, so a test can change the kind of font halfway through.
    Fake dynamic{"OndrelEngine.Font::get_dynamic", +[](mr::Ref<Font>) { return g_Native.dynamic; }};
    // The warnings name the font, so the tests count log lines by this text.
    Fake name{"OndrelEngine.Object::get_name", +[](mr::Ref<OndrelEngine::Object>) { return mr::String::FromUtf8("Pixel Font"); }};
    Fake text{"OndrelEngine.Object::ToString", +[](mr::Ref<OndrelEngine::Object>) { return mr::String::FromUtf8("Pixel Font (Font)"); }};
    ScriptingTestHarness::LogEntryCapture log;
    std::vector<mr::Ref<Font>> fonts;

    TextGeneration() { g_Native = {}; }
    ~TextGeneration() override
    {
        for (uint32_t handle : g_Generators)
        {
            // The pointer must go before the handle: once the handle is freed, the generator may
            // be collected and finalized.
            mr::Ref<TextGenerator>::FromObject(mirrak_gchandle_get_target(handle))->m_OwnedNativePtr.m_Value = 0;
            mirrak_gchandle_free(handle);
        }
        // The list is global, so handles left in it would be freed again by the next test.
        g_Generators.clear();
        // These point at game objects of the harness, which is about to go.
        for (mr::Ref<Font>& font : fonts)
            font->cachedPtr.m_Value = 0;
    }
    // A font wrapper whose natives are the fakes; an engine object of the harness stands behind
    // it, so that a log line's context reads a real instance ID.
    mr::Ref<Font> LiveFont()
    {
        mr::Ref<Font> font = mr::New<Font>();
        font->cachedPtr.m_Value = reinterpret_cast<intptr_t>(&harness.NewGameObject("font"));
        fonts.push_back(font);
        return font;
    }
    // Everything not set here is zero: no point size, best fit off and horizontal overflow 0. A
    // test changes only the field it is about.
    TextGenerationSettings Settings(mr::Ref<Font> font)
    {
        TextGenerationSettings s{};
        s.font = font;
        s.tintColor = OndrelEngine::Color(1, 1, 1, 1);
        s.lineGap = 1.0f;
        s.pixelScale = 1.0f;
        s.areaSize = OndrelEngine::Vector2(200, 50);
        return s;
    }
};

TEST_F(TextGeneration, RecordLayoutsAndCapacities)
{
    // Checked at compile time. In UIVertex the tangent starts at 60 and its four floats take 16
    // bytes, which gives the 76 with no padding at the end.
    static_assert(sizeof(TextGenerationSettings) == 96 && offsetof(TextGenerationSettings, allowOutOfBounds) == 88);
    static_assert(sizeof(UIVertex) == 76 && offsetof(UIVertex, tangent) == 60);
    mr::Ref<TextGenerator> plain = mr::New<TextGenerator>();
    // Room for one character more than asked, with four vertices each: 9 gives 10 characters and
    // 40 vertices, and the default's 51 and 204 fit a request for 50.
    EXPECT_EQ(plain->m_VertexList->get_Capacity(), 204);
    EXPECT_EQ(plain->m_CharList->get_Capacity(), 51);
    EXPECT_EQ(plain->m_LineList->get_Capacity(), 20);
    mr::Ref<TextGenerator> sized = mr::New<TextGenerator>(int32_t(9));
    EXPECT_EQ(sized->m_VertexList->get_Capacity(), 40);
    EXPECT_EQ(sized->m_CharList->get_Capacity(), 10);
    EXPECT_TRUE(sized->HasOwnedNative());
    EXPECT_EQ(UIVertex::get_plainVertex().normal.z, -1.0f);
    EXPECT_EQ(UIVertex::get_plainVertex().color.a, 255);
    EXPECT_EQ(UIVertex::get_plainTangent().w, -1.0f);
}

// Each row populates a new generator once, then makes a second call. A count of 1 means the second
// was answered from the cache, 2 that it reached the native.
TEST_F(TextGeneration, TheCacheRepopulatesOnlyForRealChanges)
{
    mr::Ref<Font> font = LiveFont();
    const mr::String text = mr::String::FromUtf8("Hello");
    struct Row
    {
        const char* change;
        // Takes the settings by value, so a row's change does not leak into the next.
        void (*second)(TextGenerator&, mr::String, TextGenerationSettings);
        int populations;
    };
    const Row rows[] = {
        {"the same input", [](TextGenerator& g, mr::String t, TextGenerationSettings s) { g.Populate(t, s); }, 1},
        {"only allowOutOfBounds",
            [](TextGenerator& g, mr::String t, TextGenerationSettings s) {
                // This field is left out of the comparison, so changing it does not lay the text
                // out again.
                s.allowOutOfBounds = true;
                g.Populate(t, s);
            },
            1},
        {"lineGap within the tolerance",
            [](TextGenerator& g, mr::String t, TextGenerationSettings s) {
                // A real change, though a tiny one: near 1 a float moves in steps of about 1.2e-7,
                // so the sum rounds to the next value above 1.
                s.lineGap += 1e-7f;
                g.Populate(t, s);
            },
            1},
        {"lineGap beyond it",
            [](TextGenerator& g, mr::String t, TextGenerationSettings s) {
                s.lineGap = 1.5f;
                g.Populate(t, s);
            },
            2},
        {"another text", [](TextGenerator& g, mr::String, TextGenerationSettings s) { g.Populate(mr::String::FromUtf8("Hello!"), s); }, 2},
        {"Invalidate",
            [](TextGenerator& g, mr::String t, TextGenerationSettings s) {
                // Text and settings are the same, so only the dropped cache can cause the second
                // population.
                g.Invalidate();
                g.Populate(t, s);
            },
            2},
        {"GetPreferredHeight, then Populate again",
            [](TextGenerator& g, mr::String t, TextGenerationSettings s) {
                // The height query populates with an overflow mode of its own and replaces the
                // remembered settings. Going back to the original settings is therefore a change
                // again: 1, then 2, then 3.
                g.GetPreferredHeight(t, s);
                EXPECT_EQ(g_Native.populations, 2);
                g.Populate(t, s);
            },
            3},
    };
    for (const Row& row : rows)
    {
        // The fixture resets the counters once per test, not once per row.
        g_Native.populations = 0;
        mr::Ref<TextGenerator> generator = mr::New<TextGenerator>();
        EXPECT_TRUE(generator->Populate(text, Settings(font)));
        row.second(*generator.get(), text, Settings(font));
        EXPECT_EQ(g_Native.populations, row.populations) << row.change;
    }
}

TEST_F(TextGeneration, PreferredSizesSetTheOverflowModesAndReadTheExtents)
{
    mr::Ref<TextGenerator> generator = mr::New<TextGenerator>();
    g_Native.width = 42.0f;
    EXPECT_EQ(generator->GetPreferredWidth(mr::String::FromUtf8("Hi"), Settings(LiveFont())), 42.0f);
    // Settings leaves the horizontal mode at 0, so the 1 was put there by the width query.
    EXPECT_EQ(g_Native.lastHorizontal, 1);
    EXPECT_EQ(generator->GetPreferredHeight(mr::String::FromUtf8("Hi"), Settings(LiveFont())), 10.0f);
    EXPECT_EQ(g_Native.lastHorizontal, 0); // the height query keeps the horizontal mode
}

TEST_F(TextGeneration, ANullFontFailsQuietlyAndANonDynamicFontIsValidated)
{
    mr::Ref<TextGenerator> generator = mr::New<TextGenerator>();
    TextGenerationSettings none = Settings(nullptr);
    // With no font the call fails before the native is reached, and the reason is kept in
    // m_LastErrors without a log line.
    EXPECT_FALSE(generator->PopulateWithErrors(mr::String::FromUtf8("x"), none, nullptr));
    EXPECT_EQ(generator->m_LastErrors, TextGenerator::kErrorNoFont);
    EXPECT_EQ(g_Native.populations, 0);
    EXPECT_EQ(log.Entries().size(), 0u);

    g_Native.dynamic = false;
    mr::Ref<Font> pixel = LiveFont();
    TextGenerationSettings sized = Settings(pixel);
    // A size and a style that a non-dynamic font cannot honour: 12 and Bold are asked for, and the
    // native must receive 0 and 0.
    sized.pointSize = 12;
    sized.styleFlags = OndrelEngine::FontStyle::Bold;
    EXPECT_TRUE(generator->Populate(mr::String::FromUtf8("x"), sized));
    EXPECT_EQ(g_Native.lastSize, 0);
    EXPECT_EQ(g_Native.lastStyle, 0);
    EXPECT_EQ(log.Count("Pixel Font"), 1u);
    // Without this the same text and settings would be served from the cache, and no second
    // warning would appear.
    generator->Invalidate();
    generator->Populate(mr::String::FromUtf8("x"), sized);
    EXPECT_EQ(log.Count("Pixel Font"), 2u) << "one warning per population";
    const std::vector<ScriptingTestHarness::LogEntryCapture::Entry> entries = log.Entries();
    EXPECT_EQ(entries.back().type, LogType_Warning);

    log.Clear();
    // With size and style back to neutral, best fit is the only setting left to warn about.
    sized.pointSize = 0;
    sized.styleFlags = OndrelEngine::FontStyle::Normal;
    sized.bestFit = true;
    generator->Populate(mr::String::FromUtf8("y"), sized);
    EXPECT_FALSE(g_Native.lastBestFit);
    EXPECT_EQ(log.Count("Best fit"), 1u);
    EXPECT_EQ(log.Count("size and style"), 0u);

    // Errors the engine reports are logged by PopulateWithErrors only.
    log.Clear();
    // Two flags in one value, and each must give its own log line.
    g_Native.errors = TextGenerator::kErrorSizeOverride | TextGenerator::kErrorStyleOverride;
    // Dynamic again, so the checks above add no lines and the two counted come from the native's
    // errors.
    g_Native.dynamic = true;
    EXPECT_FALSE(generator->PopulateWithErrors(mr::String::FromUtf8("z"), Settings(pixel), nullptr));
    EXPECT_EQ(log.Count("override its size"), 1u);
    EXPECT_EQ(log.Count("override its style"), 1u);
}

TEST_F(TextGeneration, VerticesAreCopiedOnceAfterEachPopulation)
{
    mr::Ref<TextGenerator> generator = mr::New<TextGenerator>();
    mr::Ref<Font> font = LiveFont();
    generator->Populate(mr::String::FromUtf8("ab"), Settings(font));
    EXPECT_EQ(generator->get_Vertices()->get_Count(), 4);
    // Asks again without a population in between, so the list must come back without another copy.
    generator->get_Vertices();
    EXPECT_EQ(g_Native.vertexFills, 1);
    // New text misses the cache and makes the copied list stale; the copy itself waits for the
    // next get_Vertices.
    generator->Populate(mr::String::FromUtf8("abc"), Settings(font));
    generator->get_Vertices();
    EXPECT_EQ(g_Native.vertexFills, 2);
}

// The counter runs on across both generators: 1 after the disposed one, then 2 after the one that
// was only finalized.
TEST_F(TextGeneration, DisposeThenFinalizeFreesTheNativeOnce)
{
    mr::Ref<TextGenerator> generator = mr::New<TextGenerator>();
    generator->Dispose();
    generator->Finalize();
    EXPECT_EQ(g_Native.frees, 1);
    mr::Ref<TextGenerator> dropped = mr::New<TextGenerator>();
    dropped->Finalize();
    EXPECT_EQ(g_Native.frees, 2);
    EXPECT_FALSE(dropped->HasOwnedNative());
}

TEST_F(TextGeneration, AThrowingReleaseIsRethrownAfterTheBaseFinalizer)
{
    // Takes the place of the fixture's release for this test.
    Fake throwing{"OndrelEngine.TextGenerator::Dispose_cpp", +[](mr::Ref<TextGenerator>) {
                      mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("release failed"));
                  }};
    mr::Ref<TextGenerator> generator = mr::New<TextGenerator>();
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([&] { generator->Finalize(); }), "InvalidOperationException: release failed");
    // The throwing release never clears the pointer, so it is cleared by hand.
    generator->m_OwnedNativePtr.m_Value = 0;
}

int g_ModuleWide = 0;
int g_Own = 0;
// Each handler appends its own word, so the string shows both who ran and in what order.
std::string g_Order;

TEST_F(TextGeneration, TheTextureNotificationRunsModuleWideThenTheFontsOwn)
{
    using Rebuilt = Font::TextureRebuilt;
    g_Order.clear();
    mr::Ref<Rebuilt> moduleWide = mr::New<Rebuilt>(mr::FromLambda([](mr::Ref<Font>) { g_Order += "module "; }));
    // The subscription belongs to the Font class, not to one font, so it would outlast this test
    // if it were not removed below.
    Font::AddFontTextureRebuilt(moduleWide);
    mr::Ref<Font> font = LiveFont();
    font->m_RebuildNotify = mr::New<Font::FontTextureRebuildCallback>(mr::FromLambda([] { g_Order += "own "; }));
    Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_EQ(g_Order, "module own ");
    g_Order.clear();
    // The module-wide handlers run before the font is used, so a null font still notifies them and
    // only then raises.
    EXPECT_EQ(ObjectModelTestSupport::ThrownClass([] { Font::InvokeTextureRebuilt_Internal(nullptr); }), "NullReferenceException");
    EXPECT_EQ(g_Order, "module ");
    // Removal is given the same delegate that was added, which is why it is kept in a variable.
    Font::RemoveFontTextureRebuilt(moduleWide);
    g_Order.clear();
    Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_EQ(g_Order, "own ");
}
} // namespace TextGeneratorTests
