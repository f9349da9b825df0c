// One table of handler-contract cases run against every handler kind; each case states the
// answer it expects from each handler, so differences between handlers are written down here.
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/DataAsset.h"
#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

namespace
{
// The values index both ContractCase::expected and kHandlerNames, so the order must match in all
// three places. A new kind goes before kHandlerKindCount and also needs a column in each case,
// where a missing one would silently count as 0, and an entry in the suite's list of values.
enum HandlerKind
{
    kLocal,
    kMemory,
    kArchive,
    kAssetCatalog,
    kHandlerKindCount
};

struct ContractContext
{
    std::string base; // a folder the handler serves, without trailing '/'
    std::string Path(const char* name) const { return base + "/" + name; }
    // Read-only handlers get their files and folders put in place from outside.
    std::function<bool(const std::string& path, const char* contents)> placeFile;
    // Both functions are empty for the local and memory handlers, whose files are then created
    // through the file system itself.
    std::function<bool(const std::string& path)> placeDirectory;

    bool WriteFile(const char* name, const char* contents)
    {
        if (placeFile)
            return placeFile(Path(name), contents);
        FileAccessor file;
        uint64_t written = 0;
        // Each step runs only if the one before it succeeded; after a failed write the accessor's
        // destructor does the closing.
        return file.Open(Path(name).c_str(), kFileOpenWrite) && file.Write(std::strlen(contents), contents, written) && file.Close();
    }
    // A failure comes back as a marker text that none of the cases write, so a comparison with the
    // expected contents simply fails.
    std::string ReadAll(const char* name)
    {
        FileAccessor file;
        if (!file.Open(Path(name).c_str(), kFileOpenRead))
            return "<cannot open>";
        std::string text(static_cast<size_t>(file.Size()), '\0');
        uint64_t read = 0;
        if (!text.empty() && !file.ReadAt(0, text.size(), text.data(), read))
            return "<cannot read>";
        // Cut to the bytes really read, so a short read is not hidden behind trailing zeros.
        return text.substr(0, static_cast<size_t>(read));
    }
    bool MakeDirectory(const char* name)
    {
        // An empty name stands for the base folder itself and is passed on without the '/' that
        // Path would add.
        if (placeDirectory)
            return placeDirectory(*name ? Path(name) : base);
        FileSystemEntry entry(Path(name).c_str());
        return entry.CreateDirectory();
    }
};

// The result is an integer so that one table can hold truth values, error codes, positions and
// sums of bits. Where a case adds up bits, an unexpected number tells which of its checks
// differed.
struct ContractCase
{
    const char* name;
    std::function<int64_t(ContractContext&)> run;
    int64_t expected[kHandlerKindCount];
};

const std::vector<ContractCase>& Cases()
{
    // Built once, on the first call. The cases keep no state of their own and work only on the
    // context they are given.
    static const std::vector<ContractCase> cases = {
        {"written bytes read back", [](ContractContext& c) { return c.WriteFile("a", "hello") && c.ReadAll("a") == "hello"; }, {1, 1, 1, 1}},
        {"error of opening a missing file for reading",
            [](ContractContext& c) {
                FileAccessor file;
                file.Open(c.Path("missing").c_str(), kFileOpenRead);
                // The answers differ: NotFound for local, Other for memory, and no error at all
                // for the archive and the asset catalog. A failed open has to be recognised by the
                // result of Open, not by Error().
                return static_cast<int64_t>(file.Entry().Error());
            },
            {kFileSystemErrorNotFound, kFileSystemErrorOther, kFileSystemErrorNone, kFileSystemErrorNone}},
        {"read at the end of the file",
            [](ContractContext& c) {
                c.WriteFile("a", "abc");
                FileAccessor file;
                file.Open(c.Path("a").c_str(), kFileOpenRead);
                char buffer[8];
                uint64_t read = 0;
                // Uses up all 3 bytes, so the next read starts exactly at the end.
                file.Read(3, buffer, read);
                const bool ok = file.Read(3, buffer, read);
                // The tens digit is success and the units are the bytes read. Local reports
                // failure, giving 0; the others succeed with no bytes, giving 10.
                return ok * 10 + static_cast<int64_t>(read);
            },
            {0, 10, 10, 10}},
        {"position after seeking 2 from the end of 10 bytes",
            [](ContractContext& c) {
                c.WriteFile("a", "0123456789");
                FileAccessor file;
                file.Open(c.Path("a").c_str(), kFileOpenRead);
                // The sign of an offset from the end is read differently: local adds it, 10 + 2 =
                // 12, while the others subtract it, 10 - 2 = 8. A refused seek would give -1.
                return file.Seek(2, kFileSeekEnd) ? static_cast<int64_t>(file.Position()) : -1;
            },
            {12, 8, 8, 8}},
        {"seek to a negative target",
            [](ContractContext& c) {
                c.WriteFile("a", "0123456789");
                FileAccessor file;
                file.Open(c.Path("a").c_str(), kFileOpenRead);
                // The second seek is tried only after the first was refused. The file was just
                // opened, so its target is -11; a handler must refuse both to give 0.
                return static_cast<int64_t>(file.Seek(-1, kFileSeekBegin) || file.Seek(-11, kFileSeekCurrent));
            },
            {0, 0, 0, 0}},
        {"append keeps the contents",
            [](ContractContext& c) {
                c.WriteFile("a", "xyz");
                FileAccessor file;
                uint64_t written = 0;
                file.Open(c.Path("a").c_str(), kFileOpenAppend);
                file.Write(3, "abc", written);
                // Closed before reading back, so the check does not depend on reading a file that
                // is still open for writing.
                file.Close();
                return c.ReadAll("a") == "xyzabc";
            },
            {1, 1, 0, 0}},
        {"read-write creates a missing file and keeps an existing one",
            [](ContractContext& c) {
                FileAccessor created, kept;
                c.WriteFile("b", "keep");
                // "new" was never written in this case's folder, so opening it has to create it.
                // The size of 4 shows that opening "b" did not empty it.
                return created.Open(c.Path("new").c_str(), kFileOpenReadWrite) && kept.Open(c.Path("b").c_str(), kFileOpenReadWrite) &&
                       kept.Size() == 4;
            },
            {1, 1, 0, 0}},
        {"write through a file opened for reading",
            [](ContractContext& c) {
                c.WriteFile("a", "abc");
                FileAccessor file;
                uint64_t written = 0;
                file.Open(c.Path("a").c_str(), kFileOpenRead);
                // The opening mode binds even on handlers that can write: all four refuse.
                return static_cast<int64_t>(file.Write(1, "z", written));
            },
            {0, 0, 0, 0}},
        {"size of a closed file", [](ContractContext& c) { c.WriteFile("a", "12345"); return static_cast<int64_t>(FileSystemEntry(c.Path("a").c_str()).Size()); }, {5, 5, 5, 5}},
        {"closing twice",
            [](ContractContext& c) {
                c.WriteFile("a", "abc");
                FileAccessor file;
                file.Open(c.Path("a").c_str(), kFileOpenRead);
                // The second close finds nothing open and must still report success.
                return file.Close() && file.Close();
            },
            {1, 1, 1, 1}},
        {"exists, is-directory and create of existing names",
            [](ContractContext& c) {
                c.WriteFile("f", "x");
                c.MakeDirectory("d");
                FileSystemEntry f(c.Path("f").c_str()), d(c.Path("d").c_str()), missing(c.Path("nothing").c_str());
                // Bits: 1 file exists, 2 folder is a directory, 4 file is not a directory, 8
                // unknown name is absent, 16 and 32 creating the existing file or folder is
                // refused. 63 means all hold; the asset catalog gives 61 because it does not
                // report the folder as an existing directory.
                return f.Exists() * 1 + d.IsExistingDirectory() * 2 + !f.IsDirectory() * 4 + !missing.Exists() * 8 + !f.CreateFile() * 16 +
                       !d.CreateDirectory() * 32;
            },
            {63, 63, 63, 61}},
        {"delete a non-empty directory, then recursively",
            [](ContractContext& c) {
                c.MakeDirectory("d");
                c.WriteFile("d/x", "1");
                FileSystemEntry d(c.Path("d").c_str());
                // Bits: 1 the plain delete is refused, 2 the recursive one succeeds, 4 the folder
                // is not found. The archive gives 1, refusing both and keeping the folder. The
                // asset catalog gives 5: it refuses both as well, but its Exists answers false for
                // the folder.
                return !d.Delete(false) * 1 + d.Delete(true) * 2 + !d.Exists() * 4;
            },
            {7, 7, 1, 5}},
        {"enumerate with flags 10 lists only directories",
            [](ContractContext& c) {
                c.MakeDirectory("d");
                c.MakeDirectory("d/sub");
                c.WriteFile("d/file", "1");
                FileEntryInfoList list;
                // The folder holds one subfolder and one file, and the flags must leave just the
                // subfolder. The asset catalog does not deliver that record, so its answer is 0.
                GetFileSystem().Enumerate(c.Path("d").c_str(), list, false, kFileEnumSkipHiddenFiles | kFileEnumSkipFiles);
                return static_cast<int64_t>(list.size() == 1 && list[0].isDirectory);
            },
            {1, 1, 1, 0}},
        {"move a file",
            [](ContractContext& c) {
                c.WriteFile("a", "moved");
                FileSystemEntry from(c.Path("a").c_str()), to(c.Path("b").c_str());
                // Called on the source's handler; both paths belong to the same one. The old name
                // must be gone and the contents must be found under the new name.
                return from.Handler()->Move(from, to) && !from.Exists() && c.ReadAll("b") == "moved";
            },
            {1, 1, 0, 0}},
        {"copy, then write the copy",
            [](ContractContext& c) {
                c.WriteFile("a", "source");
                FileSystemEntry from(c.Path("a").c_str()), to(c.Path("b").c_str());
                // Changing the copy must leave the source alone, which would fail if the two
                // shared their contents.
                return from.Handler()->Copy(from, to) && c.WriteFile("b", "changed") && c.ReadAll("a") == "source";
            },
            {1, 1, 0, 0}},
        {"is-locked while a writer has the file",
            [](ContractContext& c) {
                c.WriteFile("a", "x");
                FileAccessor writer;
                writer.Open(c.Path("a").c_str(), kFileOpenWrite);
                // A fresh entry asks while the writer is still open. Only the memory handler
                // reports the lock.
                return static_cast<int64_t>(FileSystemEntry(c.Path("a").c_str()).IsLocked());
            },
            {0, 1, 0, 0}},
        {"exclusive lock", [](ContractContext& c) { c.WriteFile("a", "x"); FileSystemEntry e(c.Path("a").c_str()); return static_cast<int64_t>(e.Lock(kFileLockExclusive, nullptr) && e.Lock(kFileLockUnlock, nullptr)); }, {1, 0, 0, 1}},
        {"touch", [](ContractContext& c) { c.WriteFile("a", "x"); FileSystemEntry e(c.Path("a").c_str()); return static_cast<int64_t>(e.Handler()->Touch(e)); }, {1, 0, 0, 0}},
        {"last-modified time is kept", [](ContractContext& c) { c.WriteFile("a", "x"); FileSystemEntry e(c.Path("a").c_str()); return static_cast<int64_t>(e.Handler()->GetLastModified(e) > kUnixEpochTicks); }, {1, 0, 0, 0}},
        {"read-only query and change",
            [](ContractContext& c) {
                c.WriteFile("a", "x");
                FileSystemEntry e(c.Path("a").c_str());
                const bool before = e.Handler()->IsReadOnly(e);
                const bool set = e.Handler()->SetReadOnly(e, true);
                const bool after = e.Handler()->IsReadOnly(e);
                e.Handler()->SetReadOnly(e, false);
                // Bits: 1 read-only at first, 2 the change is accepted, 4 read-only afterwards, 8
                // the last call left NotSupported. Local gives 2 + 4 = 6; the others give 8, since
                // they neither change nor report the state. The flag is taken back first, so the
                // file is left writable.
                return before * 1 + set * 2 + after * 4 + (e.Error() == kFileSystemErrorNotSupported) * 8;
            },
            {6, 8, 8, 8}},
        {"unimplemented operation", [](ContractContext& c) { FileSystemEntry e(c.Path("a").c_str()); return e.Handler()->ReservedC(e) * 100 + e.Error(); }, {kFileSystemErrorNotSupported, kFileSystemErrorNotSupported, kFileSystemErrorNotSupported, kFileSystemErrorNotSupported}},
        {"exists unless flagged",
            [](ContractContext& c) {
                c.WriteFile("a", "x");
                FileSystemEntry e(c.Path("a").c_str());
                // Bit 1 is the answer for flag 0 and bit 2 the answer for flag 1. Local finds the
                // file only with flag 0, and the other three answer false both times even though
                // the file was written.
                return e.Handler()->IsExistingUnlessFlagged(e, 0) * 1 + e.Handler()->IsExistingUnlessFlagged(e, 1) * 2;
            },
            {1, 0, 0, 0}},
        {"recursive delete through the dedicated operation",
            [](ContractContext& c) {
                c.MakeDirectory("d");
                c.WriteFile("d/x", "1");
                FileSystemEntry d(c.Path("d").c_str());
                // Bit 1 is the result of the call and bit 2 the absence of the folder. For the
                // asset catalog bit 2 alone proves little, as its Exists also answered false in
                // the delete case above, where both deletes were refused.
                return d.Handler()->DeleteRecursive(d) * 1 + !d.Exists() * 2;
            },
            {3, 0, 0, 3}},
    };
    return cases;
}

// In HandlerKind order. The texts must equal what GetName returns, and they also become test-name
// suffixes, so they may hold only letters, digits and underscores.
const char* const kHandlerNames[kHandlerKindCount] = {"Local", "Memory", "Archive", "AssetCatalog"};

class HandlerContractTest : public FileSystemTest, public ::testing::WithParamInterface<HandlerKind>
{
protected:
    void SetUp() override
    {
        // Has to run first: it creates the file system and the temporary folder that the branches
        // below use.
        FileSystemTest::SetUp();
        if (GetParam() == kMemory)
        {
            ASSERT_TRUE(Fs().Mount(&Fs().GetMemoryFileSystem()));
            m_Context.base = "mem:/contract";
            // Goes through the mounted handler, so the mount must come before it.
            ASSERT_TRUE(m_Context.MakeDirectory(""));
        }
        else if (GetParam() == kArchive)
        {
            // Every placed file or folder goes into a fresh archive holding all placed so far;
            // the later mount wins for each key.
            m_Archive = std::make_unique<ArchiveFileSystem>(kMemFile, (m_Root + "/Data").c_str());
            ASSERT_TRUE(Fs().Mount(m_Archive.get()));
            auto place = [this](const std::string& path, const char* contents, uint32_t flags) {
                // Strips the handler's root: "<root>/Data/contract/case0/a" becomes the key
                // "contract/case0/a". The path must begin with that root, which holds for paths
                // built from base.
                const std::string key = path.substr(m_Root.size() + std::strlen("/Data/"));
                // Placing the same key again replaces the earlier node, so a file can be rewritten
                // with new contents.
                m_ArchiveNodes[key] = archivetest::Node{key, archivetest::Bytes(contents, contents + std::strlen(contents)), flags};
                std::vector<archivetest::Node> nodes;
                for (const auto& node : m_ArchiveNodes)
                    nodes.push_back(node.second);
                // Blocks of 64 bytes with LZ4, so the archive has several blocks as soon as the
                // nodes hold more than 64 bytes together.
                const archivetest::Bytes bytes = archivetest::WriteArchive(nodes, archivetest::Blocks(2, 64));
                // Numbered so that a new archive does not overwrite one that is already mounted.
                // The folder lies beside "Data", outside the handler's root.
                const std::string name = "archives/" + std::to_string(m_ArchiveCount++) + ".ondrel3d";
                WriteFile(name, std::string(bytes.begin(), bytes.end()));
                return m_Archive->MountArchive(PathOf(name).c_str(), "");
            };
            m_Context.placeFile = [place](const std::string& path, const char* contents) { return place(path, contents, 0); };
            // A folder is a node without data that carries the directory flag.
            m_Context.placeDirectory = [place](const std::string& path) { return place(path, "", kArchiveNodeDirectory); };
            m_Context.base = m_Root + "/Data/contract";
            ASSERT_TRUE(m_Context.MakeDirectory(""));
        }
        else if (GetParam() == kAssetCatalog)
        {
            SetDataAssetFolder(PathOf("Assets").c_str());
            ASSERT_TRUE(MountAssetCatalogFileSystem(Fs()));
            const std::string folder = PathOf("Assets");
            // Asks the handler which asset a path means, so files land on disk where the catalog
            // will look. The handler is fetched on each call and must be mounted by then.
            auto onDisk = [folder](const std::string& path) { return folder + "/" + GetAssetCatalogHandler()->AssetNameOf(path.c_str()); };
            m_Context.placeFile = [onDisk](const std::string& path, const char* contents) {
                // An output stream does not create missing folders, so they are made first.
                std::filesystem::create_directories(std::filesystem::path(onDisk(path)).parent_path());
                return static_cast<bool>(std::ofstream(onDisk(path), std::ios::binary) << contents);
            };
            m_Context.placeDirectory = [onDisk](const std::string& path) {
                std::error_code ignored;
                std::filesystem::create_directories(onDisk(path), ignored);
                // create_directories returns false for a folder that already exists, so the answer
                // comes from checking the disk instead.
                return std::filesystem::is_directory(onDisk(path));
            };
            m_Context.base = "res:/contract";
            ASSERT_TRUE(m_Context.MakeDirectory(""));
        }
        else
        {
            // The place functions stay empty here, so the cases work on the temporary folder
            // through the file system.
            m_Context.base = m_Root;
        }
    }
    void TearDown() override
    {
        // The handler leaves the file system before it is destroyed, and both happen while the
        // file system still exists. For the other kinds the pointer is empty and nothing is
        // unmounted.
        if (m_Archive)
            Fs().Unmount(m_Archive.get());
        m_Archive.reset();
        if (GetParam() == kAssetCatalog)
        {
            UnmountAssetCatalogFileSystem(Fs());
            // The asset folder is set outside the fixture and would otherwise carry over into
            // later tests.
            SetDataAssetFolder(nullptr);
        }
        FileSystemTest::TearDown();
    }
    ContractContext m_Context;
    std::unique_ptr<ArchiveFileSystem> m_Archive;
    // Holds what was placed by all cases run so far, since each new archive contains the whole
    // set.
    std::map<std::string, archivetest::Node> m_ArchiveNodes;
    int m_ArchiveCount = 0;
};

TEST_P(HandlerContractTest, EveryCaseGivesTheHandlersAnswer)
{
    const char* expectedName = kHandlerNames[GetParam()];
    // Makes sure the base path really leads to the handler under test; otherwise the cases could
    // run against another handler and compare with the wrong column.
    EXPECT_STREQ(FileSystemEntry(m_Context.Path("x").c_str()).Handler()->GetName(), expectedName);
    int index = 0;
    for (const ContractCase& contractCase : Cases())
    {
        // Every case starts from an empty folder.
        ContractContext context = m_Context;
        // The copy keeps the place functions and changes only the folder: "case0", "case1" and so
        // on. That lets cases reuse names such as "a" and "d".
        context.base = m_Context.base + "/case" + std::to_string(index++);
        ASSERT_TRUE(context.MakeDirectory(""));
        // A mismatch is reported with the case's name and the loop goes on, so one run shows all
        // differences for a handler. A folder that cannot be made ends the loop instead.
        EXPECT_EQ(contractCase.run(context), contractCase.expected[GetParam()]) << contractCase.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Handlers, HandlerContractTest, ::testing::Values(kLocal, kMemory, kArchive, kAssetCatalog),
    [](const ::testing::TestParamInfo<HandlerKind>& info) { return std::string(kHandlerNames[info.param]); });
}
