/*
 * Implements whole-file operations and a small file record on top of POSIX calls and the library's
 * streams. Reading and writing go through a FileStream, StreamReader or StreamWriter that is
 * handed to an mr::Using as soon as it exists, so the rest of the method runs under that guard.
 * The text writers share one helper that differs only in encoding and append mode. Exists, Delete,
 * Move and the length query talk to the system directly, and Delete and Move turn errno into
 * managed exceptions.
 */
#include "Platform/ManagedRuntime/Corlib/IO/File.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/IO/FileStream.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

MR_DESCRIBE(System::IO::File, c)
{
    using Enc = mr::Ref<System::Text::Encoding>;
    c.Name(mr::kCorlibImageName, "System.IO", "File").Sealed();
    // Abstract together with sealed is how metadata marks a static class: it can be neither
    // instantiated nor derived from.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_STATIC_METHOD(c, Exists, mr::Public);
    MR_STATIC_METHOD(c, ReadAllBytes, mr::Public);
    MR_STATIC_METHOD(c, WriteAllBytes, mr::Public);
    MR_STATIC_METHOD_SIG(c, ReadAllText, mr::Public, mr::String(mr::String));
    MR_STATIC_METHOD_SIG(c, ReadAllText, mr::Public, mr::String(mr::String, Enc));
    MR_STATIC_METHOD_SIG(c, ReadAllLines, mr::Public, mr::Array<mr::String>(mr::String));
    MR_STATIC_METHOD_SIG(c, ReadAllLines, mr::Public, mr::Array<mr::String>(mr::String, Enc));
    MR_STATIC_METHOD_SIG(c, WriteAllText, mr::Public, void(mr::String, mr::String));
    MR_STATIC_METHOD_SIG(c, WriteAllText, mr::Public, void(mr::String, mr::String, Enc));
    MR_STATIC_METHOD_SIG(c, AppendAllText, mr::Public, void(mr::String, mr::String));
    MR_STATIC_METHOD_SIG(c, AppendAllText, mr::Public, void(mr::String, mr::String, Enc));
    MR_STATIC_METHOD(c, Delete, mr::Public);
    MR_STATIC_METHOD(c, Move, mr::Public);
}

MR_DESCRIBE(System::IO::FileInfo, c)
{
    c.Name(mr::kCorlibImageName, "System.IO", "FileInfo").Serializable().Sealed();
    MR_FIELD(c, fullPath, mr::Protected);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Length);
    MR_PROPERTY_GET(c, Exists);
    MR_PROPERTY_GET(c, FullName);
}

namespace {

// 2,147,483,647, the largest signed 32-bit value. The tests use "greater than", so a file of
// exactly this size still passes.
constexpr int64_t kFileReadAllLimit = 0x7FFFFFFF;

// False asks for UTF-8 without a byte order mark, so files written with no encoding given start
// directly with their text.
mr::Ref<System::Text::Encoding> FileDefaultEncoding()
{
    return mr::New<System::Text::UTF8Encoding>(false);
}

void FileWriteText(mr::String path, mr::String contents, mr::Ref<System::Text::Encoding> encoding, bool append)
{
    mr::CheckedFilePath(path, "path");
    // Checked before the writer is created, so a missing encoding is reported without the file
    // being opened or replaced.
    if (!encoding)
        mr::Throw(mr::CreateArgumentNullException("encoding"));
    auto writer = mr::New<System::IO::StreamWriter>(path, append, encoding);
    mr::Using<System::IO::StreamWriter> done(writer);
    writer->Write(contents);
}

}  // namespace

namespace System::IO {

bool File::Exists(mr::String path)
{
    // Bad paths give false here, not an exception. An embedded NUL has to be caught because the C
    // string would end there, and the test would run on a shorter name.
    if (!path || path.get_Length() == 0 || path.View().find(u'\0') != std::u16string_view::npos)
        return false;
    struct stat st;
    // Whatever is not a directory counts, pipes and devices included. Any stat failure gives
    // false, so a file behind an unreadable folder looks absent.
    return stat(path.ToUtf8().c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

mr::Array<uint8_t> File::ReadAllBytes(mr::String path)
{
    auto file = mr::New<FileStream>(path, FileMode::Open, FileAccess::Read);
    mr::Using<FileStream> done(file);
    // Without seeking there is no length to size the array by, so the data is collected in chunks
    // until a read returns 0.
    if (!file->get_CanSeek()) {
        // A pipe or device: read what it gives, within the same limit.
        std::vector<uint8_t> bytes;
        uint8_t chunk[16384];
        for (size_t n; (n = file->ReadBytes(chunk, sizeof(chunk))) > 0;) {
            // Tested before the chunk is added, so the buffer never grows past the limit even if
            // the source never ends.
            if (bytes.size() + n > static_cast<size_t>(kFileReadAllLimit))
                mr::Throw<IOException>(mr::String::FromUtf8("The file is too long. This operation is currently limited to supporting files less than 2 gigabytes in size."));
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        return mr::ByteArrayOf(bytes.data(), bytes.size());
    }
    int64_t length = file->get_Length();
    if (length > kFileReadAllLimit)
        mr::Throw<IOException>(mr::String::FromUtf8("The file is too long. This operation is currently limited to supporting files less than 2 gigabytes in size."));
    mr::Array<uint8_t> bytes = mr::Array<uint8_t>::New(length);
    size_t read = 0;
    // One read may return less than asked, so the loop goes on until the array is full. Bytes
    // added to the file after its length was taken are not read.
    while (read < static_cast<size_t>(length)) {
        size_t n = file->ReadBytes(bytes.Data() + read, static_cast<size_t>(length) - read);
        if (n == 0)
            break;  // the file shrank meanwhile
        read += n;
    }
    // Cuts the array to what arrived: if 60 of 100 expected bytes came, the caller gets 60 and not
    // 40 trailing zeros.
    if (read < static_cast<size_t>(length))
        return mr::ByteArrayOf(bytes.Data(), read);
    return bytes;
}

void File::WriteAllBytes(mr::String path, mr::Array<uint8_t> bytes)
{
    mr::CheckedFilePath(path, "path");
    // Must precede the stream: FileMode::Create empties an existing file, so a null array found
    // later would already have cost the old contents.
    if (!bytes)
        mr::Throw(mr::CreateArgumentNullException("bytes"));
    auto file = mr::New<FileStream>(path, FileMode::Create, FileAccess::Write);
    mr::Using<FileStream> done(file);
    file->WriteBytes(bytes.Data(), static_cast<size_t>(bytes.get_Length()));
}

mr::String File::ReadAllText(mr::String path)
{
    return ReadAllText(path, Text::Encoding::get_UTF8());
}

mr::String File::ReadAllText(mr::String path, mr::Ref<Text::Encoding> encoding)
{
    mr::CheckedFilePath(path, "path");
    if (!encoding)
        mr::Throw(mr::CreateArgumentNullException("encoding"));
    // The last argument turns on byte order mark detection, so a mark in the file takes precedence
    // over the encoding passed in.
    auto reader = mr::New<StreamReader>(path, encoding, true);
    mr::Using<StreamReader> done(reader);
    return reader->ReadToEnd();
}

mr::Array<mr::String> File::ReadAllLines(mr::String path)
{
    return ReadAllLines(path, Text::Encoding::get_UTF8());
}

mr::Array<mr::String> File::ReadAllLines(mr::String path, mr::Ref<Text::Encoding> encoding)
{
    mr::CheckedFilePath(path, "path");
    if (!encoding)
        mr::Throw(mr::CreateArgumentNullException("encoding"));
    auto reader = mr::New<StreamReader>(path, encoding, true);
    mr::Using<StreamReader> done(reader);
    // The lines are gathered in a managed array that doubles, so the collector sees them all.
    mr::Array<mr::String> lines = mr::Array<mr::String>::New(16);
    int32_t count = 0;
    // Ends at the null that marks the end of the file. An empty line is a non-null string and is
    // kept.
    for (mr::String line; (line = reader->ReadLine());) {
        if (count == lines.get_Length()) {
            // Capacity goes 16, 32, 64 and so on. For 40 lines the array grows twice, and the
            // final copy below trims 64 slots to 40, so no null entries reach the caller.
            mr::Array<mr::String> grown = mr::Array<mr::String>::New(static_cast<int64_t>(count) * 2);
            for (int32_t i = 0; i < count; ++i)
                grown[i] = lines[i].Get();
            lines = grown;
        }
        lines[count++] = line;
    }
    mr::Array<mr::String> result = mr::Array<mr::String>::New(count);
    for (int32_t i = 0; i < count; ++i)
        result[i] = lines[i].Get();
    return result;
}

void File::WriteAllText(mr::String path, mr::String contents)
{
    FileWriteText(path, contents, FileDefaultEncoding(), false);
}

void File::WriteAllText(mr::String path, mr::String contents, mr::Ref<Text::Encoding> encoding)
{
    FileWriteText(path, contents, encoding, false);
}

void File::AppendAllText(mr::String path, mr::String contents)
{
    FileWriteText(path, contents, FileDefaultEncoding(), true);
}

void File::AppendAllText(mr::String path, mr::String contents, mr::Ref<Text::Encoding> encoding)
{
    // Shares the helper with WriteAllText; only the append flag differs, so the argument checks
    // and their order are the same.
    FileWriteText(path, contents, encoding, true);
}

void File::Delete(mr::String path)
{
    std::string native = mr::CheckedFilePath(path, "path");
    if (::unlink(native.c_str()) == 0)
        return;
    // Saved at once because the stat call below may overwrite errno, and the original error is the
    // one to report.
    int error = errno;
    if (error == ENOENT) {
        // Absent is fine; a missing folder on the way is not.
        size_t slash = native.find_last_of('/');
        // For "logs/a.txt" this looks up "logs". A name without a slash lies in the current folder
        // and needs no lookup. For "/a.txt" the part before the slash is empty, so "/" is used
        // instead.
        struct stat st;
        if (slash == std::string::npos || stat(slash == 0 ? "/" : native.substr(0, slash).c_str(), &st) == 0)
            return;
    }
    mr::ThrowFileError(error, path);
}

void File::Move(mr::String sourceFileName, mr::String destFileName, bool overwrite)
{
    std::string source = mr::CheckedFilePath(sourceFileName, "sourceFileName");
    std::string dest = mr::CheckedFilePath(destFileName, "destFileName");
    // rename replaces an existing destination without complaint, so the test has to come before
    // it. The error names the destination, as that is the path in the way.
    if (!overwrite && ::access(dest.c_str(), F_OK) == 0)
        mr::ThrowFileError(EEXIST, destFileName);
    // rename works only within one file system; a move between two fails with EXDEV and is
    // reported like any other error, under the source path.
    if (::rename(source.c_str(), dest.c_str()) != 0)
        mr::ThrowFileError(errno, sourceFileName);
}

void FileInfo::ctor(mr::String fileName)
{
    Base::ctor();
    // Called only for its checks, and its result is dropped. The file need not exist at this
    // point.
    mr::CheckedFilePath(fileName, "fileName");
    fullPath = fileName;
}

int64_t FileInfo::get_Length()
{
    struct stat st;
    // Asks the system at each call, so the size is current and not that of construction time. A
    // directory, or any stat failure, is reported as a file not found.
    if (stat(fullPath.ToUtf8().c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        mr::Throw<FileNotFoundException>(mr::String::FromUtf8(("Could not find file \"" + fullPath.ToUtf8() + "\"").c_str()));
    return st.st_size;
}

}  // namespace System::IO
