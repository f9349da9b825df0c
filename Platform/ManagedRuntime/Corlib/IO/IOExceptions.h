// The file and stream exceptions beyond IOException: FileNotFoundException,
// DirectoryNotFoundException, EndOfStreamException (System.IO) and UnauthorizedAccessException
// (System); and the errno mapping of file operations. Any attached thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

#include <string>

namespace System {

MR_DECLARE_EXCEPTION(UnauthorizedAccessException, SystemException)

namespace IO {
MR_DECLARE_EXCEPTION(FileNotFoundException, IOException)
MR_DECLARE_EXCEPTION(DirectoryNotFoundException, IOException)
MR_DECLARE_EXCEPTION(EndOfStreamException, IOException)
}  // namespace IO

}  // namespace System

namespace mr {
// Throws the exception for a failed file operation on path with errno `error`: a missing file
// FileNotFoundException (DirectoryNotFoundException when a folder on the way is missing),
// refused access UnauthorizedAccessException, anything else IOException; the path is in the message.
[[noreturn]] void ThrowFileError(int error, String path);
// The checks of a path handed in from managed code: null → ArgumentNullException, empty or
// holding a NUL character → ArgumentException. Returns the path as UTF-8.
std::string CheckedFilePath(String path, const char* parameterName);
// ObjectDisposedException for a closed stream, reader or writer.
[[noreturn]] void ThrowObjectDisposed(const char* objectName, const char* text);
}  // namespace mr
