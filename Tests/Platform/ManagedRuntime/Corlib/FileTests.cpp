// Whole-file helpers and FileInfo in a temporary folder: missing, empty and appended files,
// deleting twice, folders and invalid paths, lines, and the exception each failure raises.
#include "Platform/ManagedRuntime/Corlib/IO/File.h"
#include "Platform/ManagedRuntime/Corlib/IO/FileStream.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using CorlibTests::Text;
using CorlibTests::Utf8;
using RuntimeTests::Raises;
using System::IO::File;
using System::IO::FileInfo;

// Going through c_str() ends the path at its first NUL, so this helper cannot produce a path
// containing one. The NUL test below builds its string with an explicit length for that reason.
mr::String FileTestPath(const TemporaryFolder& folder, const char* name)
{
    return Text((folder / name).c_str());
}

}  // namespace

TEST(Files, HelpersOnMissingEmptyAndAppendedFiles)
{
    TemporaryFolder folder;
    mr::String missing = FileTestPath(folder, "missing.txt");
    EXPECT_FALSE(File::Exists(missing));
    EXPECT_TRUE(Raises<System::IO::FileNotFoundException>([&] { File::ReadAllBytes(missing); }));
    EXPECT_TRUE(Raises<System::IO::FileNotFoundException>([&] { File::ReadAllText(missing); }));
    // Constructing a FileInfo for a missing file succeeds. Only get_Length raises, and get_Exists
    // simply answers false.
    EXPECT_TRUE(Raises<System::IO::FileNotFoundException>([&] { mr::New<FileInfo>(missing)->get_Length(); }));
    EXPECT_FALSE(mr::New<FileInfo>(missing)->get_Exists());
    // A missing parent folder is told apart from a missing file, and writing does not create the
    // folders on the way.
    mr::String inMissingFolder = FileTestPath(folder, "no/such/file.txt");
    EXPECT_TRUE(Raises<System::IO::DirectoryNotFoundException>([&] { File::ReadAllText(inMissingFolder); }));
    EXPECT_TRUE(Raises<System::IO::DirectoryNotFoundException>([&] { File::WriteAllText(inMissingFolder, Text("x")); }));
    try {
        // The same call was shown to raise above, so the handler is reached. The wrapper is what
        // C++ catches, and Get() gives the managed exception inside it.
        File::ReadAllBytes(missing);
    } catch (const mr::MirrakExceptionWrapper& e) {
        EXPECT_NE(Utf8(e.Get()->get_Message()).find(folder / "missing.txt"), std::string::npos);  // the path is in the message
    }

    mr::String empty = FileTestPath(folder, "empty.txt");
    File::WriteAllBytes(empty, mr::Array<uint8_t>::New(0));
    EXPECT_TRUE(File::Exists(empty));
    EXPECT_EQ(File::ReadAllBytes(empty).get_Length(), 0);
    EXPECT_EQ(Utf8(File::ReadAllText(empty)), "");
    // An empty file has no lines at all, not one empty line.
    EXPECT_EQ(File::ReadAllLines(empty).get_Length(), 0);
    EXPECT_EQ(mr::New<FileInfo>(empty)->get_Length(), 0);

    mr::String log = FileTestPath(folder, "log.txt");
    // The first append creates the file, and the second must leave the earlier text in place.
    File::AppendAllText(log, Text("kind {\"a\":1}\n"));
    File::AppendAllText(log, Text("other \xC3\xA9\r\n"));
    EXPECT_EQ(folder.Read("log.txt"), "kind {\"a\":1}\nother \xC3\xA9\r\n");  // UTF-8, no byte-order mark
    // The length is in bytes: 13 for the first line with its newline, then 6 for "other ", 2 for
    // the accented letter and 2 for the line ending, 23 in all.
    EXPECT_EQ(mr::New<FileInfo>(log)->get_Length(), 23);
    mr::Array<mr::String> lines = File::ReadAllLines(log);
    // The final line ending does not open a third, empty line. LF and CRLF may be mixed in one
    // file, and neither stays in the returned text.
    ASSERT_EQ(lines.get_Length(), 2);
    EXPECT_EQ(Utf8(lines[1]), "other \xC3\xA9");
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += std::to_string(i) + "\n";
    folder.Write("many.txt", many);
    mr::Array<mr::String> hundred = File::ReadAllLines(FileTestPath(folder, "many.txt"));
    ASSERT_EQ(hundred.get_Length(), 100);
    EXPECT_EQ(Utf8(hundred[99]), "99");

    // The new text is shorter than the old, so any tail left from the 23 bytes would show up in
    // the next check.
    File::WriteAllText(log, Text("new"));
    EXPECT_EQ(folder.Read("log.txt"), "new");
    File::Delete(log);
    EXPECT_FALSE(File::Exists(log));
    File::Delete(log);  // deleting again is no error
    // Deleting tolerates a missing file but not a missing folder.
    EXPECT_TRUE(Raises<System::IO::DirectoryNotFoundException>([&] { File::Delete(inMissingFolder); }));

    // A leading zero and the byte FF would reveal any handling of the data as text.
    const uint8_t raw[] = {0, 1, 2, 0xFF};
    File::WriteAllBytes(empty, mr::ByteArrayOf(raw, 4));
    mr::Array<uint8_t> back = File::ReadAllBytes(empty);
    ASSERT_EQ(back.get_Length(), 4);
    EXPECT_EQ(back[3], 0xFF);
}

TEST(Files, FoldersAndInvalidPaths)
{
    TemporaryFolder folder;
    mr::String dir = Text(folder.path.c_str());
    // Exists answers for files only, so a folder that is present still gives false.
    EXPECT_FALSE(File::Exists(dir));
    EXPECT_FALSE(mr::New<FileInfo>(dir)->get_Exists());
    EXPECT_TRUE(Raises<System::UnauthorizedAccessException>([&] { File::ReadAllBytes(dir); }));
    EXPECT_TRUE(Raises<System::UnauthorizedAccessException>([&] { File::WriteAllText(dir, Text("x")); }));
    EXPECT_TRUE(Raises<System::UnauthorizedAccessException>([&] { File::Delete(dir); }));
    // A folder has no file length, so get_Length reports it as a missing file, while reading,
    // writing or deleting it is reported as refused access.
    EXPECT_TRUE(Raises<System::IO::FileNotFoundException>([&] { mr::New<FileInfo>(dir)->get_Length(); }));

    // A NUL character would cut the path short; it is refused.
    folder.Write("a", "kept");
    std::string withNul = folder / "a";
    // The explicit length of 5 is needed, as a string built from the bare literal would end at its
    // leading NUL and be empty.
    withNul += std::string("\0.txt", 5);
    mr::String nulPath = mr::String::FromUtf8(withNul.data(), withNul.size());
    EXPECT_FALSE(File::Exists(nulPath));
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { File::WriteAllText(nulPath, Text("x")); }));
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { File::Delete(nulPath); }));
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { mr::New<FileInfo>(nulPath); }));
    // File "a" is what a path cut at the NUL would reach, so its unchanged content shows that
    // neither the write nor the delete touched it.
    EXPECT_EQ(folder.Read("a"), "kept");

    // Exists never raises in these tests: null, empty and NUL-holding paths all give false, though
    // other helpers raise for them.
    EXPECT_FALSE(File::Exists(mr::String()));
    EXPECT_FALSE(File::Exists(Text("")));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { File::ReadAllText(mr::String()); }));
    EXPECT_TRUE(Raises<System::ArgumentException>([] { File::ReadAllBytes(Text("")); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { File::WriteAllBytes(FileTestPath(folder, "b"), mr::Array<uint8_t>()); }));

    // Root passes permission checks, so the refusal can only be seen as another user.
    if (geteuid() != 0) {
        // An unreadable folder: access is refused, not a crash.
        std::string locked = folder / "locked";
        mkdir(locked.c_str(), 0);
        EXPECT_TRUE(Raises<System::UnauthorizedAccessException>([&] { File::ReadAllText(Text((locked + "/x").c_str())); }));
        // Gives the owner access back, so that the folder can be entered and listed again
        // afterwards.
        chmod(locked.c_str(), 0700);
    }
}
