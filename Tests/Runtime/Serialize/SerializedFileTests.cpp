/*
 * Builds serialized files in memory, opens them and checks the parsed tables, the result codes and
 * the objects read from them. SerializedFileTest supplies a standard file of two Material objects;
 * a test edits the builder, calls Build and passes the bytes to Open, which wraps them in a
 * MemoryFileReader. The first tests cover headers, tables, type trees and class ids, and
 * ReadObjectTest goes on to load objects with and without the stored tree. Builders keep pointers
 * to trees, so a tree has to outlive Build, and a file returned by Open has to be released by the
 * test.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include <functional>

#include <gtest/gtest.h>

#include "Runtime/Serialize/PersistentScripting.h"
#include "Tests/Runtime/Serialize/PersistentTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
class SerializedFileTest : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the tree of the class is made from what it sets up.
        ObjectModelFixture::SetUp();
        m_Tree = ThingTree(ClassType::Material);
    }

    // A file of two Material objects (path ids 1 and 2) of the given version and byte order.
    SerializedFileBuilder TwoObjects(uint32_t version, bool bigEndian = false)
    {
        SerializedFileBuilder builder;
        builder.version = version;
        builder.bigEndian = bigEndian;
        BuilderType type;
        type.classID = 21;
        // Points into the fixture, so a builder is usable as long as the test runs; copies of the
        // builder share the same tree.
        type.tree = &m_Tree;
        builder.types.push_back(type);
        for (int i = 1; i <= 2; ++i)
        {
            BuilderObject object;
            object.pathID = i;
            // From version 16 an object names its type by position, here the only entry, 0; before
            // that it repeats the entry's class id, 21.
            object.type = version >= 16 ? 0 : 21;
            object.classID = 21;
            // Object 1 holds 10 and 11 and object 2 holds 20 and 21, so a value read back tells
            // which object it came from. The bytes follow the builder's byte order, which
            // therefore has to be set before this.
            object.bytes = ThingBytes(builder, 10 * i, 10 * i + 1);
            builder.objects.push_back(object);
        }
        BuilderExternal external;
        external.pathName = "sharedassets0.assets";
        builder.externals.push_back(external);
        return builder;
    }

    // Returns the file even when opening fails, with the code in result, so the caller has to
    // release it in both cases. The blocks are 7168 bytes, the reader's default, spelled out to
    // reach the length parameter behind it.
    SerializedFile* Open(const std::vector<uint8_t>& bytes, int* result, uint32_t options = 0, size_t reportedLength = SIZE_MAX)
    {
        SerializedFile* file = ONDREL_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        *result = file->InitializeRead(std::make_unique<MemoryFileReader>(bytes, 7168, reportedLength), ResourceImageGroup(), options);
        return file;
    }
    // For tests that want only the code; the file is released at once, whether or not it opened.
    int OpenResult(const std::vector<uint8_t>& bytes, uint32_t options = 0, size_t reportedLength = SIZE_MAX)
    {
        int result = 0;
        Open(bytes, &result, options, reportedLength)->Release();
        return result;
    }

    TypeTree m_Tree;
};

// Checks that the same content comes back from each version, although the order of the sections,
// the key of an object's type and the form of the tree change between them.
TEST_F(SerializedFileTest, EveryVersionAndByteOrderParsesItsTables)
{
    for (uint32_t version : {8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u})
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << (bigEndian ? " big-endian" : " little-endian"));
            SerializedFileBuilder builder = TwoObjects(version, bigEndian);
            // The script type table exists only from version 11; the path id needs more than 32
            // bits so that the narrowing before version 14 can be seen.
            if (version >= 11)
                builder.scriptTypes.push_back({1, 0x123456789LL});
            // Not a code that a test expects, so a result left unset would be noticed.
            int result = -5;
            SerializedFile* file = Open(builder.Build(), &result);
            ASSERT_EQ(0, result);
            EXPECT_EQ(bigEndian, file->ShouldSwapEndian());
            EXPECT_TRUE(file->HasObject(1));
            EXPECT_TRUE(file->HasObject(2));
            EXPECT_FALSE(file->HasObject(3));
            EXPECT_EQ(2, file->GetHighestPathID());
            EXPECT_EQ(&ClassType::Material, file->GetClassOfObject(2));
            ASSERT_EQ(1u, file->GetExternals().size());
            EXPECT_EQ(core::string("sharedassets0.assets"), file->GetExternals()[0].pathName);
            if (version >= 11)
            {
                ASSERT_EQ(1u, file->GetScriptTypes().size());
                EXPECT_EQ(version >= 14 ? 0x123456789LL : 0x23456789LL, file->GetScriptTypes()[0].localIdentifierInFile);
            }
            // Goes through the object's typeIndex, which the loader fills in for old files too,
            // where the object stores a class id and not a position. The recursive and the flat
            // form must both give back the layout that was written.
            const TypeTree* stored = file->GetTypes()[file->GetObjects()[0].typeIndex].typeTree.get();
            ASSERT_NE(nullptr, stored);
            EXPECT_TRUE(IsTypeTreeLayoutEqual(m_Tree, *stored));
            file->Release();
        }
    }
}

TEST_F(SerializedFileTest, HeaderAndMetadataFailures)
{
    // edit changes the builder before Build, editBytes the finished bytes, for damage the builder
    // cannot express, such as a cut-off file. A null message means that the log is not checked for
    // that row.
    struct Case
    {
        const char* name;
        std::function<void(SerializedFileBuilder&)> edit;
        std::function<void(std::vector<uint8_t>&)> editBytes;
        int expected;
        const char* message;
    };
    // Each row changes the version 17 file in one respect. In the version 8 row, the 32-byte
    // objects lie at 20 and 52 and the metadata begins at 84, so a size of 48 makes the second one
    // end at 100. In the overflow row, 0xFFFFFFF0 plus the data offset no longer fits in 32 bits,
    // and a wrapped sum would look like a small, valid position.
    const Case cases[] = {
        {"version 18 is newer", [](SerializedFileBuilder& b) { b.version = 18; }, nullptr, 1, nullptr},
        {"version 1", [](SerializedFileBuilder& b) { b.version = 1; }, nullptr, -1, nullptr},
        {"metadata size all ones", [](SerializedFileBuilder& b) { b.metadataSizeOverride = 0xFFFFFFFF; }, nullptr, -1, nullptr},
        {"19 bytes", nullptr, [](std::vector<uint8_t>& bytes) { bytes.resize(19); }, -1, nullptr},
        {"20 bytes, file size beyond", nullptr, [](std::vector<uint8_t>& bytes) { bytes.resize(20); }, -1, nullptr},
        {"endianness 2", [](SerializedFileBuilder& b) { b.endiannessOverride = 2; }, nullptr, -1, nullptr},
        {"bytes left after the tables", [](SerializedFileBuilder& b) { b.trailingMetadata = {0}; }, nullptr, -1, nullptr},
        {"metadata ends early", [](SerializedFileBuilder& b) { b.metadataSizeOverride = 30; }, nullptr, -1, nullptr},
        {"file size 0", [](SerializedFileBuilder& b) { b.fileSizeOverride = 0; }, nullptr, -1, nullptr},
        {"v15 without types", [](SerializedFileBuilder& b) { b.version = 15; b.types.clear(); b.objects.clear(); }, nullptr, -1, "Unable to load type information from this file."},
        {"v16 without types or objects opens", [](SerializedFileBuilder& b) { b.version = 16; b.types.clear(); b.objects.clear(); }, nullptr, 0, nullptr},
        {"other build target", [](SerializedFileBuilder& b) { b.targetPlatform = 13; }, nullptr, -1,
         "The file can not be loaded because it was created for another build target that is not compatible with this platform.\nPlease make sure to build AssetBundles using the build target platform that it is used by.\nFile's Build target is: 13\n"},
        {"stripped file of another version", [](SerializedFileBuilder& b) { b.hasTypeTrees = false; b.engineVersion = "3105.2.07"; }, nullptr, -1,
         "Invalid serialized file version. File: \"memory.assets\". Expected version: 3105.2.08p4. Actual version: 3105.2.07."},
        {"stripped file of this version", [](SerializedFileBuilder& b) { b.hasTypeTrees = false; }, nullptr, 0, nullptr},
        {"stripped file, line feed then 2", [](SerializedFileBuilder& b) { b.hasTypeTrees = false; b.engineVersion = "anything\n2"; }, nullptr, 0, nullptr},
        {"stripped file, line feed then 3", [](SerializedFileBuilder& b) { b.hasTypeTrees = false; b.engineVersion = "anything\n3"; }, nullptr, -1, nullptr},
        {"object count beyond the metadata", [](SerializedFileBuilder& b) { b.objectCountOverride = 0x00FFFFFF; }, nullptr, -1, nullptr},
        {"negative type count", [](SerializedFileBuilder& b) { b.typeCountOverride = 0xFFFFFFFF; }, nullptr, -1, nullptr},
        {"v16 type index past the table", [](SerializedFileBuilder& b) { b.version = 16; b.objects[1].type = 1; }, nullptr, -1, nullptr},
        {"script type index past the table", [](SerializedFileBuilder& b) { b.types[0].scriptTypeIndex = 0; }, nullptr, -1, nullptr},
        {"byte start plus data offset overflows", [](SerializedFileBuilder& b) { b.objects[0].byteStartOverride = 0xFFFFFFF0; b.objects[0].byteSizeOverride = 1; }, nullptr, -1, nullptr},
        {"object past the data end", [](SerializedFileBuilder& b) { b.objects[1].byteSizeOverride = 4096; }, nullptr, -1, nullptr},
        {"v8 object reaching into the metadata", [](SerializedFileBuilder& b) { b.version = 8; b.objects[1].byteSizeOverride = 48; }, nullptr, -1, nullptr},
        {"v16 stripped flag differs between objects", [](SerializedFileBuilder& b) { b.version = 16; b.objects[1].isStripped = 1; }, nullptr, -1,
         "Invalid serialized file. File: \"memory.assets\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedFileBuilder builder = TwoObjects(17);
        if (c.edit)
            c.edit(builder);
        // Has to come after edit and before editBytes, since the first works on the builder and
        // the second on its output.
        std::vector<uint8_t> bytes = builder.Build();
        if (c.editBytes)
            c.editBytes(bytes);
        // Starts before the file is opened and covers one row only, so the count of exactly 1
        // cannot include messages of earlier rows.
        LogCapture log;
        EXPECT_EQ(c.expected, OpenResult(bytes));
        if (c.message)
        {
            EXPECT_EQ(1u, log.Count(c.message));
        }
    }
}

// A file without trees and with another engine version is refused in the test above; the builtin
// option alone makes this one open.
TEST_F(SerializedFileTest, BuiltinResourcesSkipTheVersionCheckAndHideTheirObjects)
{
    SerializedFileBuilder builder = TwoObjects(17);
    builder.hasTypeTrees = false;
    builder.engineVersion = "1.0";
    int result = -5;
    SerializedFile* file = Open(builder.Build(), &result, kSerializedFileBuiltinResources);
    ASSERT_EQ(0, result);
    // ReadObject fills an existing object, so the test makes one first and deletes it itself at
    // the end.
    Object* object = Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault);
    file->ReadObject(1, 0, true, nullptr, nullptr, *object);
    // The flags come from the option given at opening, while the value 10 shows that the content
    // is still read as usual.
    EXPECT_EQ(63u, object->GetHideFlags());
    EXPECT_EQ(10, static_cast<MaterialThing*>(object)->m_A);
    DeleteObjectInternal(object);
    file->Release();
}

// The reader reports 2^32 bytes while holding only a small valid file, so the refusal, with its
// own code 2, depends on the reported length alone.
TEST_F(SerializedFileTest, FilesOfFourGigabytesAreRefused)
{
    LogCapture log;
    EXPECT_EQ(2, OpenResult(TwoObjects(17).Build(), 0, size_t(1) << 32));
    EXPECT_EQ(1u, log.CountContaining("(4294967296 bytes) exceeds maximum. File name: memory.assets.  Serialized files over"));
}

// The flat form copies nodes and strings unchecked, so each broken tree reaches the loader exactly
// as edited here.
TEST_F(SerializedFileTest, StoredTypeTreesAreValidated)
{
    struct Case
    {
        const char* name;
        std::function<void(TypeTree&)> edit;
    };
    // The common-string row sets the bit that marks an offset into the shared table, so it is
    // checked against that table's end and not against the tree's own buffer. The last row
    // replaces the final terminator, so the name starting at offset 0 would run to the end of the
    // buffer if that held a single string.
    const Case cases[] = {
        {"root below level 0", [](TypeTree& t) { t.NodeAt(0).m_Level = 1; }},
        {"level jumps by two", [](TypeTree& t) { t.NodeAt(2).m_Level = 3; }},
        {"own name offset outside the buffer", [](TypeTree& t) { t.NodeAt(1).m_NameStrOffset = static_cast<uint32_t>(t.StringBuffer().size()); }},
        {"common name offset past the buffer", [](TypeTree& t) { t.NodeAt(1).m_TypeStrOffset = kCommonStringOffsetBit | 1094; }},
        {"own string without terminator", [](TypeTree& t) { t.NodeAt(1).m_NameStrOffset = 0; t.StringBuffer().back() = 'x'; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so an edit does not carry over and m_Tree stays
        // valid for the fixture.
        TypeTree broken = m_Tree;
        // A tree whose names are all common strings has an empty buffer, and the last case writes
        // to its back(), which needs at least one byte.
        if (broken.StringBuffer().size() == 0)
            broken.AppendString("m_Own");
        c.edit(broken);
        SerializedFileBuilder builder = TwoObjects(17);
        // Replaces the tree set by TwoObjects; broken lives until the end of the loop body, past
        // the call to Build.
        builder.types[0].tree = &broken;
        LogCapture log;
        EXPECT_EQ(-1, OpenResult(builder.Build()));
        EXPECT_EQ(1u, log.Count("Fatal error while reading file. Header is invalid!"));
    }
}

// Opens version 9 files, which use the recursive form, with one tree too wide and one too deep,
// and then one at the permitted depth.
TEST_F(SerializedFileTest, LegacyTreeLimits)
{
    // The builder and its pointer to the tree end with the lambda; the returned bytes no longer
    // need either.
    auto legacyFile = [&](const TypeTree& tree) {
        SerializedFileBuilder builder = TwoObjects(9);
        builder.types[0].tree = &tree;
        return builder.Build();
    };
    TypeTree wide;
    wide.SetNodeType(0, "Material");
    wide.SetNodeName(0, "Base");
    // All children hang directly below the root, 5002 nodes with the root included, so it is their
    // number and not their depth that is refused.
    for (int i = 0; i < 5001; ++i)
    {
        const size_t child = wide.AddChild(wide.Root()).GetPosition();
        wide.SetNodeType(child, "int");
        wide.SetNodeName(child, "m_X");
    }
    TypeTree deep49, deep50;
    for (TypeTree* deep : {&deep49, &deep50})
    {
        deep->SetNodeType(0, "Material");
        deep->SetNodeName(0, "Base");
        // Counts the levels below the root: 49 must open and 50 must not, which pins the limit
        // from both sides.
        const int depth = deep == &deep49 ? 49 : 50;
        for (int level = 1; level <= depth; ++level)
        {
            // The node added last is the parent of the next one, so the tree becomes a single
            // chain.
            const size_t child = deep->AddChild(TypeTreeCursor(deep, deep->GetNodeCount() - 1)).GetPosition();
            deep->SetNodeType(child, "Inner");
            deep->SetNodeName(child, "m_Inner");
        }
    }
    {
        LogCapture log;
        EXPECT_EQ(-1, OpenResult(legacyFile(wide)));
        EXPECT_EQ(-1, OpenResult(legacyFile(deep50)));
        // One message for each refused file; the capture ends before the deep49 file is opened.
        EXPECT_EQ(2u, log.Count("Fatal error while reading file. Header is invalid!"));
    }
    // The deepest allowed nesting opens, and again after a failure (no depth is left behind).
    EXPECT_EQ(0, OpenResult(legacyFile(deep49)));
}

// Stores an old or special class id and checks which class the loader gives the object; the last
// row, 21, shows that an ordinary id is left alone.
TEST_F(SerializedFileTest, TypePatching)
{
    struct Case
    {
        int32_t stored;
        int32_t patched; // -1: no class record
        int32_t scriptFile;
        int64_t scriptPath;
        const char* externalPath;
        uint32_t guidWord2;
    };
    // Class 114 becomes 218 when the script has path id 12000 in file 1 and the external is
    // recognised by its path, as in row one, or by its guid word, as in row two. Rows three and
    // four change only the path id or only the file index and stay 114. The negative id must still
    // open, though it yields no class record.
    const Case cases[] = {
        {114, 218, 1, 12000, "library/ondrel default resources", 0},
        {114, 218, 1, 12000, "elsewhere", 14},
        {114, 114, 1, 12001, "library/ondrel default resources", 0},
        {114, 114, 0, 12000, "library/ondrel default resources", 0},
        {-7, -1, 0, 0, "", 0},
        {241, 240, 0, 0, "", 0},
        {243, 273, 0, 0, "", 0},
        {245, 272, 0, 0, "", 0},
        {1011, 319, 0, 0, "", 0},
        {1012, 319, 0, 0, "", 0},
        {1046, 1055, 0, 0, "", 0},
        {1052, 1055, 0, 0, "", 0},
        {1053, 1055, 0, 0, "", 0},
        {1054, 1055, 0, 0, "", 0},
        {21, 21, 0, 0, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stored class " << c.stored);
        SerializedFileBuilder builder = TwoObjects(17);
        builder.types[0].classID = c.stored;
        // The index 0 is valid only together with the script entry added next; without an entry
        // the file would be refused, as the failure table shows.
        if (c.stored == 114)
        {
            builder.types[0].scriptTypeIndex = 0;
            builder.scriptTypes.push_back({c.scriptFile, c.scriptPath});
            builder.externals[0].pathName = c.externalPath;
            builder.externals[0].guid[2] = c.guidWord2;
        }
        int result = -5;
        SerializedFile* file = Open(builder.Build(), &result);
        ASSERT_EQ(0, result);
        const TypeRecord* type = file->GetClassOfObject(1);
        // A missing record is mapped to -1, so the one row without a class fits in the same
        // comparison.
        EXPECT_EQ(c.patched, type != nullptr ? type->persistentTypeID : -1);
        file->Release();
    }
}

// Writes the same class ids for versions on both sides of the change at 16 and checks both the
// size of the entry and the fields read back from it.
TEST_F(SerializedFileTest, ScriptIdentifiersOnlyWhereTheVersionStoresThem)
{
    // Before version 16 a negative class id names a script type and carries an identifier;
    // from 16 on only the scripted behaviour class does, whatever other negative id is stored.
    const struct
    {
        uint32_t version;
        int32_t classID;
        bool scriptID;
    } cases[] = {
        {13, 114, true}, {13, -1, true}, {13, -7, true}, {13, 21, false},
        {15, 114, true}, {15, -1, true}, {15, -7, true}, {15, 21, false},
        {16, 114, true}, {16, -1, false}, {16, -7, false}, {16, 21, false},
        {17, 114, true}, {17, -1, false}, {17, -7, false}, {17, 21, false},
    };
    // Reads the first header field, which is big-endian for both byte orders, so one decoder
    // serves all cases.
    auto metadataSize = [](const std::vector<uint8_t>& file) {
        return (uint32_t{file[0]} << 24) | (uint32_t{file[1]} << 16) | (uint32_t{file[2]} << 8) | uint32_t{file[3]};
    };
    for (const auto& c : cases)
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << c.version << ", class " << c.classID << (bigEndian ? ", big-endian" : ""));
            // The reference has class 21, whose entry carries no identifier. Neither file has
            // objects, so no alignment padding in an object table can disturb the comparison of
            // sizes.
            SerializedFileBuilder plain;
            plain.version = c.version;
            plain.bigEndian = bigEndian;
            BuilderType type;
            type.classID = 21;
            type.tree = &m_Tree;
            // The outer words of the hash are marked because it follows the identifier: a loader
            // that skipped or read 16 bytes wrongly would find other values here.
            type.oldTypeHash[0] = 0xA1;
            type.oldTypeHash[3] = 0xA4;
            plain.types.push_back(type);
            // Copied before the class id changes, so the two files differ only in the class id and
            // the identifier.
            SerializedFileBuilder builder = plain;
            builder.types[0].classID = c.classID;
            // The words become 0x51 to 0x54. They are set in every case, even where the version
            // does not write them; there the loaded entry must show 0.
            for (uint32_t i = 0; i < 4; ++i)
                builder.types[0].scriptID[i] = 0x51 + i;
            const std::vector<uint8_t> bytes = builder.Build();
            // Four words of 4 bytes make the difference 16; the class id takes the same room in
            // both files.
            EXPECT_EQ(metadataSize(bytes) - metadataSize(plain.Build()), c.scriptID ? 16u : 0u) << "bytes of the entry";

            int result = -5;
            SerializedFile* file = Open(bytes, &result);
            ASSERT_EQ(0, result);
            ASSERT_EQ(1u, file->GetTypes().size());
            const SerializedFile::TypeEntry& entry = file->GetTypes()[0];
            EXPECT_EQ(c.scriptID ? 0x51u : 0u, entry.scriptID[0]);
            EXPECT_EQ(c.scriptID ? 0x54u : 0u, entry.scriptID[3]);
            EXPECT_EQ(0xA1u, entry.oldTypeHash[0]);
            EXPECT_EQ(0xA4u, entry.oldTypeHash[3]);
            ASSERT_NE(nullptr, entry.typeTree.get());
            EXPECT_TRUE(IsTypeTreeLayoutEqual(m_Tree, *entry.typeTree));
            file->Release();
        }
    }
}

// The last argument is the index of a source entry, or -1 for none. The calls build on each other:
// the entries added by one are what the next ones find.
TEST_F(SerializedFileTest, FindOrAddTypeReusesMatchingEntriesAndCopiesHashedTrees)
{
    SerializedFileBuilder builder = TwoObjects(17);
    // Gives the source entry a hash that can be recognised once it has been copied.
    builder.types[0].oldTypeHash[1] = 7;
    int result = -5;
    SerializedFile* file = Open(builder.Build(), &result);
    ASSERT_EQ(0, result);
    // Entry 0 already matches, so no source and the entry itself as source lead to the same index.
    EXPECT_EQ(0, file->FindOrAddType(&ClassType::Material, false, -1, -1));
    EXPECT_EQ(0, file->FindOrAddType(&ClassType::Material, false, -1, 0));
    // The stripped flag differs from entry 0, so a second entry is made, taking the tree and the
    // hash 7 from the source.
    const int added = file->FindOrAddType(&ClassType::Material, true, -1, 0);
    ASSERT_EQ(1, added);
    ASSERT_NE(nullptr, file->GetTypes()[1].typeTree.get());
    EXPECT_EQ(7u, file->GetTypes()[1].oldTypeHash[1]);
    // The entry at the source has another class: a new entry even though one matches.
    EXPECT_EQ(1, file->FindOrAddType(&ClassType::Material, true, -1, -1));
    // A match is taken only when the source entry has the wanted class.
    EXPECT_EQ(2, file->FindOrAddType(&ClassType::Texture2D, false, -1, 0));
    // Source 0 is a Material, so the Texture2D entry at 2 is passed over and another is appended
    // at 3. With entry 2 itself as the source, the existing index comes back.
    EXPECT_EQ(3, file->FindOrAddType(&ClassType::Texture2D, false, -1, 0));
    EXPECT_EQ(2, file->FindOrAddType(&ClassType::Texture2D, false, -1, 2));
    file->Release();
}

// A version 10 file has no script type table, so the loader has to take the script reference out
// of the object's own bytes. That works only if the tree gives m_Script a fixed offset.
TEST_F(SerializedFileTest, OldFilesFindTheScriptInTheBehavioursBytes)
{
    for (bool variableFirst : {false, true})
    {
        SCOPED_TRACE(variableFirst ? "a variable-size field before m_Script" : "fixed fields");
        TypeTree tree;
        tree.SetNodeType(0, "MonoBehaviour");
        tree.SetNodeName(0, "Base");
        const char* names[] = {"m_A", "m_Script"};
        const char* types[] = {"int", "PPtr<MonoScript>"};
        for (int i = 0; i < 2; ++i)
        {
            const size_t child = tree.AddChild(tree.Root()).GetPosition();
            tree.SetNodeType(child, types[i]);
            tree.SetNodeName(child, names[i]);
            // -1 marks a size that varies, which leaves the offset of m_Script unknown. The fixed
            // size of 2 together with the align flag puts m_Script at 4 and not at 2, so a loader
            // that ignores the alignment reads the wrong bytes.
            tree.NodeAt(child).m_ByteSize = i == 0 ? (variableFirst ? -1 : 2) : 8;
            tree.NodeAt(child).m_MetaFlag = i == 0 ? static_cast<uint32_t>(kMetaAlignAfter) : 0u;
        }
        SerializedFileBuilder builder;
        builder.version = 10;
        BuilderType type;
        type.classID = 114;
        type.tree = &tree;
        builder.types.push_back(type);
        BuilderObject object;
        object.pathID = 3;
        object.type = 114;
        object.classID = 114;
        builder.Put<int32_t>(object.bytes, 5); // m_A, 2 bytes padded to 4
        // The 8 bytes of m_Script: file index 1, then path id 77, which takes only 32 bits in this
        // version.
        builder.Put<int32_t>(object.bytes, 1);
        builder.Put<int32_t>(object.bytes, 77);
        builder.objects.push_back(object);
        LogCapture log;
        int result = -5;
        SerializedFile* file = Open(builder.Build(), &result);
        // The variable field makes the whole file fail to open, with one message; the object is
        // not merely left without a script.
        if (variableFirst)
        {
            EXPECT_EQ(-1, result);
            EXPECT_EQ(1u, log.Count("Script extraction failure"));
        }
        else
        {
            ASSERT_EQ(0, result);
            const TypeRecord* record = nullptr;
            // Starts with values that differ from the expected 1 and 77, so a call that returns
            // true without filling it in is noticed.
            SerializedFile::ScriptTypeEntry script{-1, 0};
            MemLabelId label = kMemDefault;
            ASSERT_TRUE(file->GetObjectCreationInfo(3, record, script, label));
            EXPECT_EQ(&ClassType::MonoBehaviour, record);
            EXPECT_EQ(1, script.localFileIndex);
            EXPECT_EQ(77, script.localIdentifierInFile);
        }
        // Reached by both branches, because a file that failed to open needs its release as well.
        file->Release();
    }
}

class ReadObjectTest : public SerializedFileTest
{
protected:
    // Reads into a new Material object and keeps it in m_Made, so a test can use the pointer until
    // TearDown and must not delete it. withTree tells whether the stored tree was used for the
    // read.
    MaterialThing* Read(SerializedFile& file, int64_t pathID, bool* withTree = nullptr)
    {
        Object* object = Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault);
        bool readWithTree = true;
        const TypeTree* stored = nullptr;
        file.ReadObject(pathID, 1, true, &stored, &readWithTree, *object);
        if (withTree)
            *withTree = readWithTree;
        m_Made.push_back(object);
        return static_cast<MaterialThing*>(object);
    }
    void TearDown() override
    {
        // The objects go before the base fixture is torn down, since they depend on what it has
        // set up.
        for (Object* object : m_Made)
            DeleteObjectInternal(object);
        SerializedFileTest::TearDown();
    }
    std::vector<Object*> m_Made;
};

// The stored tree equals the current layout, so the loader reads the bytes straight through: no
// tree is used, the object is not reset and nothing is logged.
TEST_F(ReadObjectTest, EqualLayoutReadsPlainAndExactly)
{
    int result = -5;
    SerializedFile* file = Open(TwoObjects(17).Build(), &result);
    ASSERT_EQ(0, result);
    LogCapture log;
    // Starts as the opposite of the expected value, so the check proves that it was written.
    bool withTree = true;
    MaterialThing* thing = Read(*file, 2, &withTree);
    EXPECT_FALSE(withTree);
    EXPECT_FALSE(thing->m_WasReset);
    EXPECT_EQ(20, thing->m_A);
    EXPECT_EQ(21, thing->m_B);
    EXPECT_TRUE(thing->IsPersistent());
    // Entry 0 remembers the outcome of the comparison: 0 after equal layouts here, 1 after
    // differing ones in the next test.
    EXPECT_EQ(0, file->GetTypes()[0].comparisonState);
    EXPECT_EQ(0u, log.Entries().size());
    file->Release();
}

// The stored fields are in the other order and the rest are absent. Reading by name still finds
// both values, and the reset gives the members without stored data a defined state.
TEST_F(ReadObjectTest, DifferingLayoutResetsAndReadsByName)
{
    // Stored: m_B, then m_A (no references).
    TypeTree stored;
    stored.SetNodeType(0, "Material");
    stored.SetNodeName(0, "Base");
    // Two ints of 4 bytes; the size must agree with the children and with the bytes written for
    // each object.
    stored.NodeAt(0).m_ByteSize = 8;
    for (const char* name : {"m_B", "m_A"})
    {
        const size_t child = stored.AddChild(stored.Root()).GetPosition();
        stored.SetNodeType(child, "int");
        stored.SetNodeName(child, name);
        stored.NodeAt(child).m_ByteSize = 4;
    }
    SerializedFileBuilder builder = TwoObjects(17);
    builder.types[0].tree = &stored;
    // Both objects share type 0, so both need bytes of the new layout. 7 is m_B and 5 is m_A; a
    // plain read would hand them out the other way round.
    for (BuilderObject& object : builder.objects)
    {
        object.bytes.clear();
        builder.Put<int32_t>(object.bytes, 7);
        builder.Put<int32_t>(object.bytes, 5);
    }
    int result = -5;
    SerializedFile* file = Open(builder.Build(), &result);
    ASSERT_EQ(0, result);
    LogCapture log;
    bool withTree = false;
    MaterialThing* thing = Read(*file, 1, &withTree);
    EXPECT_TRUE(withTree);
    EXPECT_TRUE(thing->m_WasReset);
    EXPECT_EQ(5, thing->m_A);
    EXPECT_EQ(7, thing->m_B);
    EXPECT_EQ(1, file->GetTypes()[0].comparisonState);
    EXPECT_EQ(0u, log.Entries().size());
    file->Release();
}

// Covers both routes to a read of big-endian data in the current layout, with an equal stored tree
// and with none.
TEST_F(ReadObjectTest, ByteSwappedFilesAreReadWithSwapping)
{
    for (bool hasTrees : {true, false})
    {
        SCOPED_TRACE(hasTrees ? "equal stored tree" : "no stored trees");
        SerializedFileBuilder builder = TwoObjects(17, true);
        // The file without trees still opens because the builder's default engine version is the
        // one the loader expects.
        builder.hasTypeTrees = hasTrees;
        // Both values change when their bytes are reversed: 0x01020304 would become 0x04030201,
        // and -2, FF FF FF FE in the file, would become 0xFEFFFFFF.
        builder.objects[0].bytes = ThingBytes(builder, 0x01020304, -2, 0, 0, 0, 0);
        int result = -5;
        SerializedFile* file = Open(builder.Build(), &result);
        ASSERT_EQ(0, result);
        LogCapture log;
        MaterialThing* thing = Read(*file, 1);
        EXPECT_EQ(0x01020304, thing->m_A);
        EXPECT_EQ(-2, thing->m_B);
        EXPECT_EQ(0u, log.Entries().size());
        file->Release();
    }
}

TEST_F(ReadObjectTest, PlainReadReportsEveryByteCountDifference)
{
    SerializedFileBuilder builder = TwoObjects(17);
    // Four extra bytes make the object 36 long while the class reads 32. It is done before Build,
    // so the object table lists the larger size and the second object moves back accordingly.
    builder.objects[0].bytes.resize(builder.objects[0].bytes.size() + 4, 0);
    int result = -5;
    SerializedFile* file = Open(builder.Build(), &result);
    ASSERT_EQ(0, result);
    LogCapture log;
    MaterialThing* thing = Read(*file, 1);
    // The difference is reported but does not undo the read: the values are in place.
    EXPECT_EQ(10, thing->m_A);
    EXPECT_EQ(1u, log.Count("Mismatched serialization in the builtin class 'Material'. (Read 32 bytes but expected 36 bytes)"));
    file->Release();
}

// Answers with the same name for any object, which is enough to tell the message with a script
// name from the one without.
class NamingScripting : public IPersistentScripting
{
public:
    bool GetScriptClassName(Object&, core::string& name) override
    {
        name = "Spinner";
        return true;
    }
};

// Calls the report directly, with 12 bytes expected and 8 read, once for each wording. The object
// is the same Material throughout; the type record passed in selects the message.
TEST_F(ReadObjectTest, SizeMismatchMessages)
{
    Object* object = Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault);
    m_Made.push_back(object);
    LogCapture log;
    // With no scripting installed there is no name to ask for, so the message says that the script
    // is unknown.
    ReportSerializationSizeMismatch(&ClassType::MonoBehaviour, 12, 8, *object);
    NamingScripting naming;
    SetPersistentScripting(&naming);
    ReportSerializationSizeMismatch(&ClassType::MonoBehaviour, 12, 8, *object);
    // Removed again because the pointer leads to a local variable; left in place, it would dangle
    // after this test.
    SetPersistentScripting(nullptr);
    ReportSerializationSizeMismatch(nullptr, 12, 8, *object);
    ReportSerializationSizeMismatch(&ClassType::Material, 12, 8, *object);
    ReportSerializationSizeMismatch(&ClassType::MasterServerInterface, 12, 8, *object);
    // Each text is expected exactly once, so a call that picked the wording of another would fail
    // two of these checks.
    EXPECT_EQ(1u, log.Count("A script behaviour (script unknown or not yet loaded) has a different serialization layout when loading. (Read 8 bytes but expected 12 bytes)\nDid you #ifdef ONDREL_EDITOR a section of your serialized properties in any of your scripts?"));
    EXPECT_EQ(1u, log.Count("A script behaviour (probably Spinner?) has a different serialization layout when loading. (Read 8 bytes but expected 12 bytes)\nDid you #ifdef ONDREL_EDITOR a section of your serialized properties in any of your scripts?"));
    EXPECT_EQ(1u, log.Count("Mismatched serialization in an unknown class. (Read 8 bytes but expected 12 bytes)"));
    EXPECT_EQ(1u, log.Count("Mismatched serialization in the builtin class 'Material'. (Read 8 bytes but expected 12 bytes)"));
    EXPECT_EQ(1u, log.Count("Mismatched serialization in the unknown class with type id '155'. (Read 8 bytes but expected 12 bytes)"));
}
} // namespace
