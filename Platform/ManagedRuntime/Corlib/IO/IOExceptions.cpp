/*
 * Registers the file and stream exception types with the runtime and holds the helpers that throw
 * them. CheckedFilePath vets a managed path before the system call, and ThrowFileError turns the
 * errno of a failed one into the matching managed exception.
 */
#include "Platform/ManagedRuntime/Corlib/IO/IOExceptions.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/ExceptionDescription.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

MR_DESCRIBE(System::UnauthorizedAccessException, c)
{
    c.Name(mr::kCorlibImageName, "System", "UnauthorizedAccessException").Serializable();
    mr::DescribeExceptionConstructors(c);
}

MR_DESCRIBE(System::IO::FileNotFoundException, c)
{
    c.Name(mr::kCorlibImageName, "System.IO", "FileNotFoundException").Serializable();
    mr::DescribeExceptionConstructors(c);
}

MR_DESCRIBE(System::IO::DirectoryNotFoundException, c)
{
    c.Name(mr::kCorlibImageName, "System.IO", "DirectoryNotFoundException").Serializable();
    mr::DescribeExceptionConstructors(c);
}

MR_DESCRIBE(System::IO::EndOfStreamException, c)
{
    c.Name(mr::kCorlibImageName, "System.IO", "EndOfStreamException").Serializable();
    mr::DescribeExceptionConstructors(c);
}

namespace {

// True when the folder holding path exists (so a missing path is a missing file, not folder).
bool FileErrorParentExists(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    // A bare name such as "b.txt" lies in the current folder, which is taken to exist. Otherwise
    // "/data/a/b.txt" gives "/data/a", while "/b.txt" must give "/" because cutting at position 0
    // would leave an empty string.
    if (slash == std::string::npos)
        return true;
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace mr {

void ThrowFileError(int error, String path)
{
    std::string utf8 = path.ToUtf8();
    switch (error) {
    case ENOENT:
        // ENOENT does not say which part of the path is missing, so the parent folder is looked
        // up; if it is absent too, control falls through to the folder exception.
        if (FileErrorParentExists(utf8))
            Throw<System::IO::FileNotFoundException>(String::FromUtf8(("Could not find file \"" + utf8 + "\"").c_str()));
        [[fallthrough]];
    // ENOTDIR means that something used as a folder on the way is another kind of file.
    case ENOTDIR:
        Throw<System::IO::DirectoryNotFoundException>(String::FromUtf8(("Could not find a part of the path \"" + utf8 + "\".").c_str()));
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        Throw<System::UnauthorizedAccessException>(String::FromUtf8(("Access to the path \"" + utf8 + "\" is denied.").c_str()));
    default:
        Throw<System::IO::IOException>(String::FromUtf8((std::string(std::strerror(error)) + " : \"" + utf8 + "\"").c_str()));
    }
}

std::string CheckedFilePath(String path, const char* parameterName)
{
    if (!path)
        Throw(CreateArgumentNullException(parameterName));
    std::u16string_view v = path.View();
    if (v.empty())
        Throw<System::ArgumentException>(String::FromUtf8("Empty path name is not legal."), String::FromUtf8(parameterName));
    // Native calls stop at the first NUL, so "a.txt", NUL, ".png" would otherwise open "a.txt".
    if (v.find(u'\0') != std::u16string_view::npos)
        Throw<System::ArgumentException>(String::FromUtf8("Illegal characters in path."), String::FromUtf8(parameterName));
    return path.ToUtf8();
}

void ThrowObjectDisposed(const char* objectName, const char* text)
{
    Throw<System::ObjectDisposedException>(objectName ? String::FromUtf8(objectName) : String(), String::FromUtf8(text));
}

}  // namespace mr
