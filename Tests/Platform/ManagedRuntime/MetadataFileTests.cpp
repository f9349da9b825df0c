#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include "Platform/ManagedRuntime/MetadataFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(ManagedMetadataFile, StartsOnlyWithThisExecutablesFile)
{
    const std::string folder = RuntimeTests::DataFolder() + "/cases";
    const std::string path = folder + "/Metadata/global-metadata.dat";
    ASSERT_TRUE(mr::WriteMetadataFile(path, {"mscorlib.dll", "Fixture.dll", "Ghost.dll"}));
    const std::string good = ReadAll(path);
    ASSERT_GE(good.size(), 20u);

    struct Case {
        const char* name;
        std::function<std::string(std::string)> edit;  // null: no file at all
        const char* reason;                             // null: starts
    };
    auto patch = [](size_t at, char value) {
        return [=](std::string b) {
            b[at] = value;
            return b;
        };
    };
    const Case cases[] = {
        {"good file", [](std::string b) { return b; }, nullptr},
        {"missing", nullptr, "is missing"},
        {"short", [](std::string b) { return b.substr(0, 19); }, "too short"},
        {"empty", [](std::string) { return std::string(); }, "too short"},
        {"wrong magic", patch(0, 'X'), "bad magic"},
        {"wrong version", patch(4, 2), "format version 2"},
        {"foreign fingerprint", patch(9, static_cast<char>(good[9] ^ 0x5a)), "other class records"},
        {"truncated name table", [](std::string b) { return b.substr(0, b.size() - 3); }, "truncated"},
        {"huge assembly count", patch(19, 0x7f), "more assemblies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        if (c.edit)
            WriteAll(path, c.edit(good));
        RuntimeTests::CapturedErrors errors;
        mirrak_set_data_dir(folder.c_str());
        bool started = mirrak_init("Tests");
        EXPECT_EQ(started, c.reason == nullptr);
        if (c.reason) {
            EXPECT_TRUE(errors.Contains(c.reason)) << (errors.Messages().empty() ? "" : errors.Messages()[0]);
        }
    }

    // Assemblies open only when listed and compiled in, by their last path component.
    WriteAll(path, good);
    ASSERT_TRUE(mirrak_init("Tests"));
    MirrakDomain* domain = mirrak_domain_get();
    EXPECT_NE(mirrak_domain_assembly_open(domain, "Fixture.dll"), nullptr);
    EXPECT_NE(mirrak_domain_assembly_open(domain, "/some/where/Fixture.dll"), nullptr);
    EXPECT_EQ(mirrak_domain_assembly_open(domain, "Ghost.dll"), nullptr);   // listed, not compiled in
    EXPECT_EQ(mirrak_domain_assembly_open(domain, "Other.dll"), nullptr);   // not listed
    EXPECT_EQ(mirrak_domain_assembly_open(domain, ""), nullptr);
    EXPECT_EQ(mirrak_domain_assembly_open(domain, nullptr), nullptr);
    EXPECT_STREQ(mirrak_image_get_name(mirrak_assembly_get_image(mirrak_domain_assembly_open(domain, "Fixture.dll"))), "Fixture.dll");

    // Back to the program's own folder for the other tests.
    mirrak_set_data_dir(RuntimeTests::DataFolder().c_str());
    ASSERT_TRUE(mirrak_init("Tests"));
}
