// Variant choice of pass programs: the match rule, the cache, exclusion and retries after GPU
// programs fail, the error-shader fallback with its queues, the two hashes against stored
// vectors, SelectPrograms on one pass from several threads, and GPU programs made on a job while
// the main thread's state-property test reads what they publish.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
using namespace ShaderPassTesting;

// Tests that need a pass store it in the pass member and TearDown releases it. The shader serves
// as the owner argument for every program the tests make, so it has to exist first and go last.
class ShaderProgramTest : public ShaderDeviceFixture
{
protected:
    void SetUp() override
    {
        ShaderDeviceFixture::SetUp();
        shader = ONDREL_NEW(Shader, kMemShader)(kMemShader);
        shader->SetShaderName("Tests/Variants");
    }
    void TearDown() override
    {
        // The pass goes before the shader because its programs were made against that shader.
        // Tests that never set a pass leave it null.
        if (pass != nullptr)
            pass->Release();
        ONDREL_DELETE(shader, kMemShader);
        ShaderDeviceFixture::TearDown();
    }
    // The keywords of a chosen sub-program ("null" for none); every variant here has its own.
    static std::string Names(const SubProgram* subProgram)
    {
        // The word "null" keeps a missing sub-program apart from the variant without keywords,
        // whose name is the empty string.
        if (subProgram == nullptr)
            return "null";
        core::string names;
        subProgram->GetKeywords().ToString(names);
        return names.c_str();
    }
    // Each call builds a fresh context, so whatever carries over from one request to the next is
    // held by the pass and its programs. The callers leave the out array uninitialised and rely on
    // the selection to write the entries they read.
    void Select(const char* keywords, SubProgram* out[kGfxShaderStageCount])
    {
        ShaderPassContext context(kMemTempAlloc);
        context.keywords = Keywords(keywords);
        pass->GetState().SelectPrograms(shader, *pass, context, out);
    }
    // An error shader whose first pass has a vertex and a fragment program.
    void InstallErrorShader()
    {
        m_ErrorShader = MakeShaderWithPass("Hidden/Error",
            MakeNormalPass({{kShaderStageVertex, MakeProgram(*shader, kShaderStageVertex, {{"error vertex", ""}})},
                {kShaderStageFragment, MakeProgram(*shader, kShaderStageFragment, {{"error fragment", ""}})}}));
        // The shader class is handed a plain pointer here, while m_ErrorShader goes on owning the
        // object.
        Shader::SetErrorShader(m_ErrorShader.get());
    }
    // Each error stage has exactly one variant, so index 0 is the one a fallback must return.
    // Tests compare this pointer and not the keywords, since an ordinary keywordless variant has
    // the same empty name.
    SubProgram* ErrorSubProgram(int stage)
    {
        return m_ErrorShader->GetRuntimeShader()->GetSubShader(0)->GetPass(0)->GetState().GetProgram(stage)->GetSubProgram(0);
    }

    Shader* shader = nullptr;
    ShaderPass* pass = nullptr;

private:
    // A unique_ptr with a function pointer as deleter cannot be default constructed, so it starts
    // with one that does nothing. The assignment in InstallErrorShader replaces the deleter
    // together with the pointer.
    std::unique_ptr<Shader, void (*)(Shader*)> m_ErrorShader{nullptr, [](Shader*) {}};
};

// A file that cannot be opened yields no rows and no error here, so the caller has to check the
// row count.
std::vector<std::vector<std::string>> ReadHashVectors()
{
    std::ifstream file(TestSupport::SourcePath("Tests/Data/Shaders/shader-hash-vectors.tsv"));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        // A tab at the very end of a line adds no empty field, so callers check the field count
        // before they index a row.
        while (std::getline(stream, field, '\t'))
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// Reads decimal indices until the stream ends or a word is not a number: "3 17" enables bits 3 and
// 17. It continues from the stream's current position, so a caller can take leading words off
// first.
ShaderKeywordSet IndexSet(std::istringstream& words)
{
    ShaderKeywordSet set;
    int index = 0;
    while (words >> index)
        set.Enable(index);
    return set;
}
} // namespace

TEST_F(ShaderProgramTest, TheBestVariantIsChosenAndCachedNullsIncluded)
{
    // No pass takes over this program, so the test releases it itself, through a deleter that
    // calls Release.
    std::unique_ptr<ShaderProgram, void (*)(ShaderProgram*)> program(
        MakeProgram(*shader, kShaderStageVertex, {{"none", ""}, {"a", "VAR_A"}}), [](ShaderProgram* p) { p->Release(); });
    struct Case
    {
        const char* requested;
        const char* chosen;
    };
    // Requested keywords a variant lacks cost nothing; keywords a variant needs and the request
    // lacks cost 16 each.
    for (const Case& c : {Case{"VAR_A VAR_B", "VAR_A"}, Case{"VAR_B", ""}, Case{"", ""}, Case{"VAR_A", "VAR_A"}})
    {
        int status = -1;
        // For VAR_B the VAR_A variant needs one keyword the request lacks and costs 16, so the
        // keywordless one wins. For VAR_A VAR_B neither variant has that cost, and the one sharing
        // VAR_A is expected.
        EXPECT_EQ(Names(program->FindVariant(Keywords(c.requested), nullptr, status)), c.chosen) << c.requested;
        EXPECT_EQ(status, ShaderProgram::kFindFound);
    }
    // The cache is keyed by the requested set and not by the chosen variant: four different
    // requests give four entries, though only two variants were ever chosen.
    EXPECT_EQ(program->GetCacheSize(), 4u);

    // With every variant excluded nothing fits: the null choice is cached too.
    program->AddExcludedKeywordSet(Keywords(""));
    program->AddExcludedKeywordSet(Keywords("VAR_A"));
    // Adding the same set again must not count twice, hence two exclusions after three calls.
    program->AddExcludedKeywordSet(Keywords("VAR_A"));
    EXPECT_EQ(program->GetExcludedKeywordSetCount(), 2u);
    int status = -1;
    // VAR_C has not been asked for before, so this lookup cannot be answered from the four entries
    // above. It adds the fifth.
    EXPECT_EQ(program->FindVariant(Keywords("VAR_C"), nullptr, status), nullptr);
    EXPECT_EQ(program->GetCacheSize(), 5u);
    // A program without variants and without a program id answers null uncached.
    std::unique_ptr<ShaderProgram, void (*)(ShaderProgram*)> empty(
        ONDREL_NEW(ShaderProgram, kMemShader)(kMemShader, 0, kShaderStageFragment), [](ShaderProgram* p) { p->Release(); });
    EXPECT_FALSE(empty->IsUsable());
    EXPECT_EQ(empty->FindVariant(Keywords("VAR_A"), nullptr, status), nullptr);
    EXPECT_EQ(empty->GetCacheSize(), 0u);
    // The cache's empty key is the all-bits set: asking for it is answered, never cached.
    ShaderKeywordSet all;
    for (int i = 0; i < kMaxShaderKeywords; ++i)
        all.Enable(i);
    // Both variants are still excluded, so the answer is null as it was for VAR_C. That null
    // raised the cache size, while this one must leave it at 5.
    EXPECT_EQ(Names(program->FindVariant(all, nullptr, status)), "null");
    EXPECT_EQ(program->GetCacheSize(), 5u);
}

TEST_F(ShaderProgramTest, AFailingVariantIsReplacedAndNeverChosenAgainByThePass)
{
    // Only the vertex program for VAR_A is set up to fail. The fragment program for the same set
    // would work, which lets the test show that a failure in one stage also takes the set away
    // from the other.
    pass = MakeNormalPass({{kShaderStageVertex, MakeProgram(*shader, kShaderStageVertex, {{"vertex", ""}, {"fail vertex a", "VAR_A"}})},
        {kShaderStageFragment, MakeProgram(*shader, kShaderStageFragment, {{"fragment", ""}, {"fragment a", "VAR_A"}})}});
    SubProgram* out[kGfxShaderStageCount];
    // The first try picks the VAR_A variants, the vertex program fails, the set is excluded, and
    // the next try settles on the keywordless pair, all within this one call.
    Select("VAR_A", out);
    ASSERT_NE(out[kShaderStageVertex], nullptr);
    ASSERT_NE(out[kShaderStageFragment], nullptr);
    EXPECT_TRUE(out[kShaderStageVertex]->GetKeywords().IsEmpty());
    EXPECT_TRUE(out[kShaderStageFragment]->GetKeywords().IsEmpty()) << "the failed set is excluded in every stage";
    // The array is indexed by stage, and a stage without a program must be written as null, not
    // left as it was.
    EXPECT_EQ(out[0], nullptr);
    // The failed set's variants are gone from both stages; the shader was not queued.
    EXPECT_EQ(pass->GetState().GetProgram(kShaderStageVertex)->GetSubProgramCount(), 1);
    EXPECT_EQ(pass->GetState().GetProgram(kShaderStageFragment)->GetSubProgramCount(), 1);
    EXPECT_GT(pass->GetState().GetMissingVariantCount(), 0u);
    // A usable variant was left in both stages, so the pass recovered on its own and the shader
    // needs neither a reset nor a revalidation.
    EXPECT_TRUE(Shader::GetQueuedResets().empty());
    EXPECT_TRUE(Shader::GetQueuedRevalidations().empty());
    // Later applications take the cached choice without creating anything.
    const size_t created = device.created.size();
    Select("VAR_A", out);
    EXPECT_TRUE(out[kShaderStageFragment]->GetKeywords().IsEmpty());
    // An unchanged count shows that the second request did not try the failed program again.
    EXPECT_EQ(device.created.size(), created);
}

TEST_F(ShaderProgramTest, ThePassRemembersItsLastChoiceUntilTheVariantsChange)
{
    pass = MakeNormalPass({{kShaderStageVertex, MakeProgram(*shader, kShaderStageVertex, {{"vertex", ""}, {"vertex a", "VAR_A"}})},
        {kShaderStageFragment, MakeProgram(*shader, kShaderStageFragment, {{"fragment", ""}, {"fragment a", "VAR_A"}})}});
    SubProgram* out[kGfxShaderStageCount];
    // Alternating requests each get their own variants back, not the previous request's.
    for (const char* requested : {"VAR_A", "VAR_A", "", "VAR_A", "VAR_B"})
    {
        Select(requested, out);
        // No variant has VAR_B, so that request is expected to fall back to the keywordless pair,
        // just like the empty request.
        const std::string expected = std::string(requested) == "VAR_A" ? "VAR_A" : "";
        EXPECT_EQ(Names(out[kShaderStageVertex]), expected) << requested;
        EXPECT_EQ(Names(out[kShaderStageFragment]), expected) << requested;
    }
    Select("VAR_A", out);
    // Kept only to compare addresses; it is not dereferenced after the removal below.
    const SubProgram* removed = out[kShaderStageVertex];
    // Removing the remembered variant (as a draw-time failure does) makes the pass choose again.
    dynamic_array<ShaderKeywordSet> sets(kMemTempAlloc);
    sets.push_back(Keywords("VAR_A"));
    pass->GetState().GetProgram(kShaderStageVertex)->RemoveVariants(sets);
    Select("VAR_A", out);
    EXPECT_NE(out[kShaderStageVertex], removed);
    EXPECT_EQ(Names(out[kShaderStageVertex]), "");
    // RemoveVariants was called on the vertex program alone, so the fragment stage keeps its VAR_A
    // variant. The remembered pair must be dropped as a whole and each stage looked up again.
    EXPECT_EQ(Names(out[kShaderStageFragment]), "VAR_A");
}

// Each different choice is kept for the pass's life; past the limit nothing new is remembered,
// and neither the newest nor an earlier remembered choice may then be handed out for another set.
TEST_F(ShaderProgramTest, ChoicesPastTheRememberedLimitAreStillRight)
{
    pass = MakeNormalPass({{kShaderStageVertex, MakeProgram(*shader, kShaderStageVertex, {{"vertex", ""}, {"vertex a", "LIMIT_A"}})},
        {kShaderStageFragment, MakeProgram(*shader, kShaderStageFragment, {{"fragment", ""}})}});
    const int a = GetShaderKeywordIndex("LIMIT_A");
    ShaderPassContext context(kMemTempAlloc);
    SubProgram* out[kGfxShaderStageCount];
    // Sets of one or two keywords other than LIMIT_A (each a record of its own), every one
    // also asked for with LIMIT_A, twice over.
    int asked = 0;
    // The second round repeats every set after the limit has been passed, so it covers sets that
    // were remembered early as well as sets that came too late.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 200; ++i)
        {
            // Skips sets that would already contain LIMIT_A, because their request without it
            // could not be told from the one with it. If the index of LIMIT_A were 37, i = 37 and
            // i = 137 would be left out.
            if (i % 100 == a || 100 + i / 100 == a)
                continue;
            for (bool withA : {false, true})
            {
                ShaderKeywordSet set;
                // The first index lies in 0 to 99 and the second is 100 or 101, so they never
                // coincide and each i gives its own pair: 137 gives 37 and 101.
                set.Enable(i % 100);
                set.Enable(100 + i / 100);
                if (withA)
                    set.Enable(a);
                context.keywords = set;
                pass->GetState().SelectPrograms(shader, *pass, context, out);
                ++asked;
                ASSERT_NE(out[kShaderStageVertex], nullptr);
                ASSERT_EQ(Names(out[kShaderStageVertex]), withA ? "LIMIT_A" : "") << i << (withA ? " with LIMIT_A" : "");
            }
        }
    // Each set is asked for once per round, so asked is twice the number of different sets. More
    // than twice kMaxRecords therefore proves that the limit was really passed; without this check
    // a larger limit would leave the test passing without testing it.
    EXPECT_GT(asked, static_cast<int>(2 * LastProgramChoice::kMaxRecords));
    // Neither of these two sets occurred in the loop, so both are first requested when there is no
    // room left to remember them.
    Select("LIMIT_A", out);
    EXPECT_EQ(Names(out[kShaderStageVertex]), "LIMIT_A");
    Select("", out);
    EXPECT_EQ(Names(out[kShaderStageVertex]), "");
}

TEST_F(ShaderProgramTest, PassesThatCannotRunDrawWithTheErrorShader)
{
    InstallErrorShader();
    // The error flag says whether both stages must come from the error shader. The two counts are
    // the queue lengths expected after one selection.
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> vertexVariants;
        std::vector<std::pair<const char*, const char*>> fragmentVariants;
        const char* requested;
        bool error;
        size_t resets, revalidations;
    };
    // With K0 to K9 requested, each try picks a failing variant and excludes its set. After the
    // tenth failure the selection gives up, although the keywordless variant would still work.
    // With K0 to K8 the ninth failure is still retried, and the tenth try finds the keywordless
    // variant. Giving up or running out of variants queues a revalidation, while the fragment-only
    // pass queues a reset.
    const Case cases[] = {
        {"usable", {{"vertex", ""}}, {{"fragment", ""}}, "", false, 0, 0},
        // Ten failures in a row give up.
        {"ten failures",
            {{"vertex", ""}, {"fail 0", "K0"}, {"fail 1", "K1"}, {"fail 2", "K2"}, {"fail 3", "K3"}, {"fail 4", "K4"}, {"fail 5", "K5"},
                {"fail 6", "K6"}, {"fail 7", "K7"}, {"fail 8", "K8"}, {"fail 9", "K9"}},
            {{"fragment", ""}}, "K0 K1 K2 K3 K4 K5 K6 K7 K8 K9", true, 0, 1},
        // Nine are retried past.
        {"nine failures",
            {{"vertex", ""}, {"fail 0", "K0"}, {"fail 1", "K1"}, {"fail 2", "K2"}, {"fail 3", "K3"}, {"fail 4", "K4"}, {"fail 5", "K5"},
                {"fail 6", "K6"}, {"fail 7", "K7"}, {"fail 8", "K8"}},
            {{"fragment", ""}}, "K0 K1 K2 K3 K4 K5 K6 K7 K8", false, 0, 0},
        // The only vertex variant fails: the stage has nothing usable left.
        {"no variant left", {{"fail only", ""}}, {{"fragment", ""}}, "", true, 0, 1},
        // A fragment program standing in for a missing vertex stage.
        {"fragment only", {}, {{"kind6 fragment", ""}}, "", true, 1, 0},
    };
    for (const Case& c : cases)
    {
        // The queues belong to the Shader class and not to one shader, so entries from the
        // previous case would otherwise be counted again.
        Shader::ClearDeferredQueues();
        std::vector<std::pair<int, ShaderProgram*>> programs;
        // An empty list leaves the vertex stage out of the pass altogether, which is different
        // from a vertex program that has no variants.
        if (!c.vertexVariants.empty())
            programs.push_back({kShaderStageVertex, MakeProgram(*shader, kShaderStageVertex, c.vertexVariants)});
        programs.push_back({kShaderStageFragment, MakeProgram(*shader, kShaderStageFragment, c.fragmentVariants)});
        // Fragment-only passes come from programs already made (as the builder makes the first).
        if (c.vertexVariants.empty())
            programs.back().second->GetSubProgram(0)->EnsureGpuProgram();
        // Each case replaces the pass of the one before; the last one is left for TearDown.
        if (pass != nullptr)
            pass->Release();
        pass = MakeNormalPass(programs);
        SubProgram* out[kGfxShaderStageCount];
        Select(c.requested, out);
        if (c.error)
        {
            // The fallback must replace both stages together, even where only the vertex stage
            // failed, so the pass's own fragment program is never paired with the error vertex
            // program.
            EXPECT_EQ(out[kShaderStageVertex], ErrorSubProgram(kShaderStageVertex)) << c.name;
            EXPECT_EQ(out[kShaderStageFragment], ErrorSubProgram(kShaderStageFragment)) << c.name;
            EXPECT_NE(out[kShaderStageVertex]->GetGpuProgram(), nullptr) << "the error programs are made on use";
        }
        else
        {
            ASSERT_NE(out[kShaderStageVertex], nullptr) << c.name;
            EXPECT_NE(out[kShaderStageVertex], ErrorSubProgram(kShaderStageVertex)) << c.name;
            EXPECT_EQ(Names(out[kShaderStageVertex]), "") << c.name;
        }
        EXPECT_EQ(Shader::GetQueuedResets().size(), c.resets) << c.name;
        EXPECT_EQ(Shader::GetQueuedRevalidations().size(), c.revalidations) << c.name;
    }
}

TEST_F(ShaderProgramTest, HashesMatchTheStoredVectors)
{
    const auto rows = ReadHashVectors();
    ASSERT_EQ(rows.size(), 5u) << "shader-hash-vectors.tsv not found or changed";
    // Only the variant rows use this pass and sheet. With no programs and no values in them, the
    // expected hash rests on the identity and the keyword indices of the row.
    pass = MakeNormalPass({});
    ShaderPropertySheet sheet(kMemTempAlloc);
    for (const auto& row : rows)
    {
        ASSERT_EQ(row.size(), 3u);
        const uint32_t expected = static_cast<uint32_t>(std::stoul(row[2], nullptr, 16));
        // A dash stands for an empty list, which becomes an empty stream and so an empty set or no
        // values.
        std::istringstream words(row[1] == "-" ? "" : row[1]);
        if (row[0] == "keywords")
            EXPECT_EQ(static_cast<uint32_t>(ShaderKeywordSetHash()(IndexSet(words))), expected) << row[1];
        else if (row[0] == "variant")
        {
            // The first word of a variant row is the identity in hexadecimal. It must be taken off
            // the stream before IndexSet reads the decimal indices that follow.
            std::string identity;
            words >> identity;
            EXPECT_EQ(ComputeVariantValuesHashForIdentity(std::stoull(identity, nullptr, 16), *pass, IndexSet(words), sheet), expected);
        }
        else
        {
            std::vector<float> values;
            // Long value lists are stored as a count and a step: "range:4:0.5" means 0, 0.5, 1 and
            // 1.5. The count conversion stops at the second colon by itself, and the step is
            // whatever follows the last colon.
            if (row[1].rfind("range:", 0) == 0)
            {
                const size_t count = std::stoul(row[1].substr(6));
                const float step = std::stof(row[1].substr(row[1].rfind(':') + 1));
                for (size_t i = 0; i < count; ++i)
                    values.push_back(static_cast<float>(i) * step);
            }
            else
                for (float v; words >> v;)
                    values.push_back(v);
            ShaderPropertySheet first(kMemTempAlloc);
            ShaderPropertySheet second(kMemTempAlloc);
            dynamic_array<int32_t> ids(kMemTempAlloc);
            for (size_t i = 0; i < values.size(); ++i)
            {
                FastPropertyName name;
                name.Init(("_HashValue" + std::to_string(i)).c_str());
                // Every value gets a name of its own, and the ids are listed in the order of the
                // values, so the hash should meet them in that order.
                ids.push_back(name.index);
                // Odd ones only in the second sheet; the first wins where both hold one.
                (i % 2 == 0 ? first : second).SetFloat(name, values[i], 0);
                // The -1 is a decoy: if the second sheet were preferred, or both were hashed, it
                // would enter the result and the stored hash would no longer match.
                if (i % 2 == 0)
                    second.SetFloat(name, -1.0f, 0);
            }
            EXPECT_EQ(ComputeStatePropertiesHash(ids, &first, &second), expected) << values.size() << " values";
        }
    }
    // With no ids there is nothing to look up, so null sheets are acceptable and the hash is 0.
    dynamic_array<int32_t> none(kMemTempAlloc);
    EXPECT_EQ(ComputeStatePropertiesHash(none, nullptr, nullptr), 0u);
}

TEST_F(ShaderProgramTest, TheVariantValuesHashFollowsTheValuesTheChosenVariantReads)
{
    // One record serves for both variants: first with the colour parameter under HASH_A, then with
    // the parameter list cleared and no keywords.
    SerializedSubProgram record;
    record.m_GpuProgramType = 3;
    VectorParameter color;
    color.m_Name = "_HashColor";
    color.m_Dim = 4;
    record.m_VectorParams.push_back(color);
    record.m_KeywordSet = Keywords("HASH_A");
    ShaderProgram* program = ONDREL_NEW(ShaderProgram, kMemShader)(kMemShader, 2, kShaderStageVertex);
    program->AddSubProgram(SubProgram::CreateFromSerialized(record, nullptr, *shader));
    record.m_VectorParams.clear();
    record.m_KeywordSet = Keywords("");
    program->AddSubProgram(SubProgram::CreateFromSerialized(record, nullptr, *shader));
    pass = MakeNormalPass({{kShaderStageVertex, program}});

    FastPropertyName name;
    name.Init("_HashColor");
    ShaderPropertySheet red(kMemTempAlloc), blue(kMemTempAlloc);
    red.SetVector(name, Vector4f(1, 0, 0, 1), 0);
    blue.SetVector(name, Vector4f(0, 0, 1, 1), 0);
    const ShaderKeywordSet withColor = Keywords("HASH_A");
    const ShaderKeywordSet without = Keywords("");
    EXPECT_EQ(pass->ComputeVariantValuesHash(withColor, red), pass->ComputeVariantValuesHash(withColor, red));
    // The two sheets differ only in the colour, so a different hash shows that the value itself is
    // included, and not just the parameter's name or the keyword set.
    EXPECT_NE(pass->ComputeVariantValuesHash(withColor, red), pass->ComputeVariantValuesHash(withColor, blue));
    // The variant without the parameter reads nothing from the sheet.
    EXPECT_EQ(pass->ComputeVariantValuesHash(without, red), pass->ComputeVariantValuesHash(without, blue));
}

TEST_F(ShaderProgramTest, SelectProgramsOnOnePassFromEightThreads)
{
    pass = MakeNormalPass(
        {{kShaderStageVertex, MakeProgram(*shader, kShaderStageVertex, {{"v", ""}, {"v a", "T_A"}, {"v b", "T_B"}, {"v ab", "T_A T_B"}})},
            {kShaderStageFragment, MakeProgram(*shader, kShaderStageFragment, {{"f", ""}, {"f a", "T_A"}})}});
    // GPU programs exist before the threads start, as the device thread makes them.
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
        for (int i = 0; i < pass->GetState().GetProgram(stage)->GetSubProgramCount(); ++i)
            pass->GetState().GetProgram(stage)->GetSubProgram(i)->EnsureGpuProgram();
    // No variant has T_C, so the last four requests must resolve to the same variants as the first
    // four: T_A T_C gives T_A. They are still different keys for the cache.
    const char* requests[] = {"", "T_A", "T_B", "T_A T_B", "T_C", "T_A T_C", "T_B T_C", "T_A T_B T_C"};
    ShaderKeywordSet sets[8];
    for (int i = 0; i < 8; ++i)
        sets[i] = Keywords(requests[i]);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
    {
        // The thread number is captured by value because the loop variable changes while the
        // threads run. Everything else is shared by reference and outlives the threads, which are
        // joined below.
        threads.emplace_back([&, t] {
            // Each thread has its own context, so the pass and its programs are what the threads
            // contend for.
            ShaderPassContext context(kMemTempAlloc);
            for (int round = 0; round < 2000; ++round)
            {
                // Each thread starts at a different request and moves on by one per round, so
                // threads in step ask for different sets, and each thread asks for every set 250
                // times.
                const ShaderKeywordSet& set = sets[(t + round) % 8];
                context.keywords = set;
                SubProgram* out[kGfxShaderStageCount];
                pass->GetState().SelectPrograms(shader, *pass, context, out);
                const bool a = set.IsEnabled(GetShaderKeywordIndex("T_A"));
                const bool b = set.IsEnabled(GetShaderKeywordIndex("T_B"));
                const ShaderKeywordSet expected = Keywords(a && b ? "T_A T_B" : a ? "T_A" : b ? "T_B" : "");
                if (out[kShaderStageVertex] == nullptr || out[kShaderStageVertex]->GetKeywords() != expected)
                    wrong.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // One entry for each requested set: threads that miss on the same set at the same time must
    // not leave duplicates behind.
    EXPECT_EQ(pass->GetState().GetProgram(kShaderStageVertex)->GetCacheSize(), 8u);
    EXPECT_TRUE(Shader::GetQueuedResets().empty());
}

// Behind the device client a variant-lookup miss on a job thread makes the shadow caster's GPU
// programs, each publishing the names it reads, while the main thread's state-property test
// reads the caster's used properties.
TEST_F(ShaderProgramTest, CasterProgramsMadeOnAJobWhileTheStatePropertyTestReads)
{
    InitShaderTags();
    SerializedPass caster;
    caster.m_State.m_Name = "C";
    caster.m_State.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("SHADOWCASTER");
    // The value -1 stands for the variant without keywords, so each stage gets 25 variants and the
    // pass 50.
    for (int i = -1; i < 24; ++i)
        for (int stage : {kShaderStageVertex, kShaderStageFragment})
        {
            SerializedSubProgram record;
            record.m_GpuProgramType = 3;
            if (i >= 0)
                record.m_KeywordSet = Keywords(("CAST_" + std::to_string(i)).c_str());
            caster.m_Programs[stage].m_SubPrograms.push_back(record);
            caster.m_ProgramMask |= 1u << stage;
        }
    SerializedShader source;
    source.m_SubShaders.resize(1);
    source.m_SubShaders[0].m_Passes.push_back(caster);
    ShaderDependencyList dependencies;
    RuntimeShader* form = RuntimeShader::CreateFromSerialized(source, dependencies, true, *shader);
    ASSERT_NE(form, nullptr);
    int passIndex = 0;
    ShaderPass* casterPass = form->FindShadowCasterPass(passIndex);
    ASSERT_NE(casterPass, nullptr);
    std::vector<SubProgram*> later; // the variants whose programs the build left for first use
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
        for (int i = 0; i < casterPass->GetState().GetProgram(stage)->GetSubProgramCount(); ++i)
            if (SubProgram* sub = casterPass->GetState().GetProgram(stage)->GetSubProgram(i); sub->GetGpuProgram() == nullptr)
                later.push_back(sub);
    // Of the 50 variants the build is expected to have made the GPU programs of two, which leaves
    // 48 for the job. Fewer would mean the job has less to publish than the test assumes.
    ASSERT_EQ(later.size(), 48u);
    std::vector<int32_t> read; // a name of its own for each program
    for (size_t i = 0; i < later.size(); ++i)
    {
        read.push_back(GetPropertyNameId(("_CastRead" + std::to_string(i)).c_str()));
        // One list with a single id for each program still to be made. All are added before the
        // thread starts, so the job never meets a list that is still growing.
        device.nameIdsPerProgram.push_back({read.back()});
    }
    const int32_t neverRead = GetPropertyNameId("_CastNeverRead");
    ASSERT_FALSE(form->IsStateHashProperty(read[0]));
    const UsedPropertyList::Block* first = casterPass->GetUsedProperties().GetPublished();
    ASSERT_NE(first, nullptr) << "the build publishes the list";
    // The ids are copied so that the block can be compared with its own earlier content at the
    // end. The pointer is read again after the job, so a published block must stay valid and
    // unaltered while newer ones follow it.
    const std::vector<int32_t> firstIds(first->begin(), first->end());

    std::atomic<bool> done{false};
    std::thread job([&] {
        for (SubProgram* sub : later)
            sub->EnsureGpuProgram();
        // The release store pairs with the acquire load in the loop: once the main thread sees
        // true, it also sees everything the job published before.
        done.store(true, std::memory_order_release);
    });
    int wrong = 0;
    size_t seen = 0;
    for (bool last = false; !last;)
    {
        // The flag is read before the names are checked, so the loop always makes one full pass
        // after the job is known to be done. Reading it afterwards could end the loop with a count
        // taken before the last names were published.
        last = done.load(std::memory_order_acquire);
        // A name once seen stays seen; one no program reads never shows.
        size_t seenNow = 0;
        for (int32_t id : read)
            seenNow += form->IsStateHashProperty(id) ? 1 : 0;
        // A count lower than in the previous pass means that a name already visible has
        // disappeared again. The count may stand still or jump by several, depending on how the
        // threads run.
        wrong += seenNow < seen ? 1 : 0;
        seen = seenNow;
        wrong += form->IsStateHashProperty(neverRead) ? 1 : 0;
    }
    job.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(seen, read.size()) << "every name the programs read counts once they are made";
    EXPECT_EQ(std::vector<int32_t>(first->begin(), first->end()), firstIds) << "the block read first is unchanged";
    // The job works on sub-programs of this form, so it may only be deleted after the join.
    ONDREL_DELETE(form, kMemShader);
}
