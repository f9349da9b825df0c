// The shader name map: lookups among equal names, legacy names and hidden built-ins; the stored
// table and the shader-name collecting flag; the finder the shader build uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

namespace
{
// Pairs a model, which makes the shaders, with a mapper whose instance ID is handed to that model.
// `mapper` is a plain pointer, so it must not be used once TearDown has reset the model.
class ScriptMapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = std::make_unique<ShaderObjectModel>();
        mapper = static_cast<ScriptMapper*>(Object::Produce(&ClassType::ScriptMapper, &ClassType::ScriptMapper, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(mapper, nullptr);
        model->Own(mapper->GetInstanceID());
    }
    void TearDown() override { model.reset(); }

    void Register(Shader* shader, const char* name)
    {
        // The entry goes straight into the stored table, which runs from shader to name, so the
        // name index is rebuilt before a lookup by name can be expected to see it.
        mapper->GetShaderTable().m_ObjectToName.emplace(PPtr<Shader>(shader), core::string(name));
        mapper->GetShaderTable().RebuildNameIndex();
    }

    std::unique_ptr<ShaderObjectModel> model;
    ScriptMapper* mapper = nullptr;
};

// Returns the position where the reader stopped, so a test can tell a full read, equal to
// bytes.size(), from one that ended after the flag.
size_t ReadMapper(const std::vector<uint8_t>& bytes, ScriptMapper& into, TransferInstructionFlags flags)
{
    BlockCopy copy(bytes, 64);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), 64);
    BinaryReadTransfer read;
    read.SetupRead(flags).InitRead(cacher, 0, bytes.size());
    into.TransferRead(read);
    return read.GetCache().End();
}
} // namespace

TEST_F(ScriptMapperTest, LookupsByNameLegacyNameAndHideFlags)
{
    Shader* first = model->ProduceShader("X", 10);
    Shader* second = model->ProduceShader("X", 20);
    Shader* legacy = model->ProduceShader();
    Shader* specular = model->ProduceShader();
    Register(first, "X");
    Register(second, "X");
    Register(legacy, "Legacy Shaders/Diffuse");
    Register(specular, "Legacy Shaders/Specular");
    struct Case
    {
        const char* name;
        Shader* found;
    };
    // Of the two shaders named "X", the one registered later, made with 20 rather than 10, is
    // expected. "Diffuse" and " Glossy" have no entries of their own and are found through legacy
    // names. The leading space is part of the name and case counts, so "Glossy" and "diffuse" find
    // nothing.
    const Case kCases[] = {{"X", second}, {"Diffuse", legacy}, {" Glossy", specular}, {"diffuse", nullptr}, {"Legacy Shaders/Diffuse", legacy},
        {"", nullptr}, {"Glossy", nullptr}};
    for (const Case& c : kCases)
        EXPECT_EQ(mapper->FindShader(c.name), c.found) << "'" << c.name << "'";

    // A hidden built-in never replaces an earlier match, but is found alone.
    second->SetHideFlags(61);
    // The same lookup gave `second` in the cases above, so the changed flags alone turn the choice
    // to `first`.
    EXPECT_EQ(mapper->FindShader("X"), first);
    DestroyObjectHighLevel(first, true);
    EXPECT_EQ(mapper->FindShader("X"), second);

    // A direct entry beats the translation of the same name.
    Shader* direct = model->ProduceShader();
    Register(direct, "Diffuse");
    EXPECT_EQ(mapper->FindShader("Diffuse"), direct);
    EXPECT_EQ(TranslateLegacyShaderName("Diffuse"), std::string("Legacy Shaders/Diffuse"));
    // A name already in its legacy form has no further translation, so it can be found only by its
    // own entry.
    EXPECT_EQ(TranslateLegacyShaderName("Legacy Shaders/Diffuse"), nullptr);
}

TEST_F(ScriptMapperTest, TheStoredTableAndTheNameCollectingFlag)
{
    Shader* shader = model->ProduceShader();
    Register(shader, "Tests/Stored");
    mapper->m_PreloadShaders = false;
    const std::vector<uint8_t> bytes = WriteObjectBytes(*mapper, 0);

    ScriptMapper* back = static_cast<ScriptMapper*>(Object::Produce(&ClassType::ScriptMapper, &ClassType::ScriptMapper, 0, kMemManager, kCreateObjectDefault));
    model->Own(back->GetInstanceID());
    EXPECT_EQ(ReadMapper(bytes, *back, 0), bytes.size());
    // Nothing rebuilds the index here: the read itself has to leave the table ready for lookups by
    // name.
    EXPECT_EQ(back->FindShader("Tests/Stored"), shader);

    // Collecting shader names without preloading reads the flag alone (one byte, no padding).
    const std::vector<uint8_t> flagOnly = {1};
    ScriptMapper* collected = static_cast<ScriptMapper*>(Object::Produce(&ClassType::ScriptMapper, &ClassType::ScriptMapper, 0, kMemManager, kCreateObjectDefault));
    model->Own(collected->GetInstanceID());
    EXPECT_EQ(ReadMapper(flagOnly, *collected, ScriptMapper::kSkipShaderTableFlag), 1u);
    EXPECT_TRUE(collected->m_PreloadShaders);
    EXPECT_TRUE(collected->GetShaderTable().m_ObjectToName.empty());
    // With preloading already set, the same flag reads the table too.
    EXPECT_EQ(ReadMapper(bytes, *collected, ScriptMapper::kSkipShaderTableFlag), bytes.size());
    EXPECT_EQ(collected->FindShader("Tests/Stored"), shader);
}

TEST_F(ScriptMapperTest, TheBuildsFinderUsesTheListWhenBakedAndTheMapOtherwise)
{
    Shader* mapped = model->ProduceShader("Tests/Mapped");
    Shader* listed = model->ProduceShader("Tests/Listed");
    Register(mapped, "Tests/Mapped");
    // The manager slot outlives this test, so its former content is kept and put back at the end;
    // otherwise the slot would still refer to this test's mapper.
    GameManager* previous = GetGameManagerIfExists(4);
    SetGameManager(4, mapper);

    ShaderDependencyList list(kMemShader);
    EXPECT_EQ(FindDependencyShader("Tests/Mapped", list, false), mapped);
    EXPECT_EQ(FindDependencyShader("Tests/Mapped", list, false), mapped);
    ASSERT_EQ(list.size(), 1u) << "appended once";
    EXPECT_EQ(list[0].GetInstanceID(), mapped->GetInstanceID());
    EXPECT_EQ(FindDependencyShader("Tests/Missing", list, false), nullptr);

    // Baked: only the list, never the manager.
    ShaderDependencyList baked(kMemShader);
    baked.push_back(PPtr<Shader>(listed));
    // `listed` was never registered with the mapper, so the match has to come from the shader's
    // own name.
    EXPECT_EQ(FindDependencyShader("Tests/Listed", baked, true), listed);
    // The mapper in slot 4 still knows "Tests/Mapped", so null here shows that a baked lookup does
    // not fall through to it.
    EXPECT_EQ(FindDependencyShader("Tests/Mapped", baked, true), nullptr);
    EXPECT_EQ(baked.size(), 1u);
    SetGameManager(4, previous);
}
