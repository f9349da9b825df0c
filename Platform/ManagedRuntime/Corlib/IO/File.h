// System.IO.File's whole-file helpers and System.IO.FileInfo. Paths are used as given (no
// folder is prefixed or searched); a NUL character in a path is refused rather than cutting the
// path short. Text is written as UTF-8 without a byte-order mark unless an encoding is given,
// and read with byte-order-mark detection. Any attached thread; no locking of the files.
#pragma once

#include "Platform/ManagedRuntime/Corlib/IO/TextReader.h"
#include "Platform/ManagedRuntime/Corlib/IO/TextWriter.h"

namespace System::IO {

class File : public mr::Object {
    MR_CLASS(File, mr::Object)
public:
    // False for null, empty, a folder or an invalid path; never throws.
    static bool Exists(mr::String path);
    // Above 2 GiB: IOException.
    static mr::Array<uint8_t> ReadAllBytes(mr::String path);
    static void WriteAllBytes(mr::String path, mr::Array<uint8_t> bytes);
    static mr::String ReadAllText(mr::String path);
    static mr::String ReadAllText(mr::String path, mr::Ref<Text::Encoding> encoding);
    static mr::Array<mr::String> ReadAllLines(mr::String path);
    static mr::Array<mr::String> ReadAllLines(mr::String path, mr::Ref<Text::Encoding> encoding);
    static void WriteAllText(mr::String path, mr::String contents);
    static void WriteAllText(mr::String path, mr::String contents, mr::Ref<Text::Encoding> encoding);
    static void AppendAllText(mr::String path, mr::String contents);
    static void AppendAllText(mr::String path, mr::String contents, mr::Ref<Text::Encoding> encoding);
    // No error when the file is absent; a missing folder: DirectoryNotFoundException.
    static void Delete(mr::String path);
    // Renames source to dest in one step (same file system); with overwrite an existing dest is
    // replaced atomically, without it an existing dest is an IOException.
    static void Move(mr::String sourceFileName, mr::String destFileName, bool overwrite);
};

class FileInfo : public mr::Object {
    MR_CLASS(FileInfo, mr::Object)
public:
    mr::String fullPath;

    void ctor(mr::String fileName);  // the path checks of File
    int64_t get_Length();            // absent or a folder: FileNotFoundException
    bool get_Exists() { return File::Exists(fullPath); }
    mr::String get_FullName() { return fullPath; }
    mr::String ToString() override { return fullPath; }
};

}  // namespace System::IO
