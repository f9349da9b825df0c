// System.Text.Encoding and its four families: UTF8Encoding, ASCIIEncoding, UnicodeEncoding
// (UTF-16 in either byte order) and Latin1Encoding. Decoding replaces each maximal invalid
// UTF-8 subsequence with U+FFFD; encoding replaces an unpaired surrogate with U+FFFD; ASCII turns
// anything outside 0–127 into "?". GetBytes never writes the preamble (byte-order mark): writers
// do, at the start of a stream. Encodings never change once made: any attached thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

#include <string>
#include <string_view>

namespace System::Text {

class Encoding : public mr::Object {
    MR_CLASS(Encoding, mr::Object)
public:
    int32_t codePage;

    void ctor(int32_t page);

    // The shared instances (Encoding.UTF8 writes a preamble; Encoding.ASCII, Unicode, ...).
    static mr::Ref<Encoding> get_UTF8();
    static mr::Ref<Encoding> get_ASCII();
    static mr::Ref<Encoding> get_Unicode();
    static mr::Ref<Encoding> get_BigEndianUnicode();
    static mr::Ref<Encoding> get_Latin1();
    // By charset name, letter case ignored: "utf-8", "utf8", "us-ascii", "ascii", "utf-16",
    // "utf-16le", "unicode", "utf-16be", "iso-8859-1", "latin1". Others: ArgumentException.
    static mr::Ref<Encoding> GetEncoding(mr::String name);

    mr::Array<uint8_t> GetBytes(mr::String text);
    mr::Array<uint8_t> GetBytes(mr::String text, int32_t index, int32_t count);
    mr::Array<uint8_t> GetBytes(mr::Array<char16_t> chars);
    mr::Array<uint8_t> GetBytes(mr::Array<char16_t> chars, int32_t index, int32_t count);
    int32_t GetByteCount(mr::String text);
    int32_t GetByteCount(mr::Array<char16_t> chars);
    int32_t GetByteCount(mr::Array<char16_t> chars, int32_t index, int32_t count);
    mr::String GetString(mr::Array<uint8_t> bytes);
    mr::String GetString(mr::Array<uint8_t> bytes, int32_t index, int32_t count);
    mr::Array<char16_t> GetChars(mr::Array<uint8_t> bytes);
    mr::Array<char16_t> GetChars(mr::Array<uint8_t> bytes, int32_t index, int32_t count);
    int32_t GetCharCount(mr::Array<uint8_t> bytes);
    int32_t GetCharCount(mr::Array<uint8_t> bytes, int32_t index, int32_t count);
    virtual mr::Array<uint8_t> GetPreamble();  // a new array each call; empty when none
    virtual mr::String get_WebName() = 0;
    int32_t get_CodePage() { return codePage; }

    // ---- native side, shared by the readers and writers ----
    // The encoded form of units (never the preamble): its length, and the bytes written to out.
    virtual size_t EncodedLength(std::u16string_view units) = 0;
    virtual void EncodeTo(std::u16string_view units, uint8_t* out) = 0;
    // Decoding writes at most MaxDecodedLength(length) units and returns how many it wrote.
    virtual size_t MaxDecodedLength(size_t length) { return length; }
    virtual size_t DecodeTo(const uint8_t* bytes, size_t length, char16_t* out) = 0;
    // Appends the encoded units / the decoded text of a complete run of bytes.
    void Encode(std::u16string_view units, std::string& out);
    void Decode(const uint8_t* bytes, size_t length, std::u16string& out);
    // How many leading bytes of a buffer can be decoded now without cutting a character that
    // the following bytes may complete (all of them when nothing follows).
    virtual size_t CompletePrefix(const uint8_t* bytes, size_t length) { (void)bytes; return length; }
    virtual std::string_view PreambleBytes() { return {}; }

    struct Statics {
        mr::Ref<Encoding> utf8;
        mr::Ref<Encoding> ascii;
        mr::Ref<Encoding> unicode;
        mr::Ref<Encoding> bigEndianUnicode;
        mr::Ref<Encoding> latin1;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
};

class UTF8Encoding : public Encoding {
    MR_CLASS(UTF8Encoding, Encoding)
public:
    bool emitIdentifier;

    void ctor();  // no preamble
    void ctor(bool encoderShouldEmitUTF8Identifier);

    mr::String get_WebName() override;
    size_t EncodedLength(std::u16string_view units) override;
    void EncodeTo(std::u16string_view units, uint8_t* out) override;
    size_t DecodeTo(const uint8_t* bytes, size_t length, char16_t* out) override;
    size_t CompletePrefix(const uint8_t* bytes, size_t length) override;
    std::string_view PreambleBytes() override;
};

class ASCIIEncoding : public Encoding {
    MR_CLASS(ASCIIEncoding, Encoding)
public:
    void ctor();
    mr::String get_WebName() override;
    size_t EncodedLength(std::u16string_view units) override;
    void EncodeTo(std::u16string_view units, uint8_t* out) override;
    size_t DecodeTo(const uint8_t* bytes, size_t length, char16_t* out) override;
};

class UnicodeEncoding : public Encoding {
    MR_CLASS(UnicodeEncoding, Encoding)
public:
    bool bigEndian;
    bool byteOrderMark;

    void ctor();  // little-endian with a preamble
    void ctor(bool isBigEndian, bool writeByteOrderMark);

    mr::String get_WebName() override;
    size_t EncodedLength(std::u16string_view units) override;
    void EncodeTo(std::u16string_view units, uint8_t* out) override;
    size_t MaxDecodedLength(size_t length) override { return length / 2 + 1; }
    size_t DecodeTo(const uint8_t* bytes, size_t length, char16_t* out) override;
    size_t CompletePrefix(const uint8_t* bytes, size_t length) override;
    std::string_view PreambleBytes() override;
};

class Latin1Encoding : public Encoding {
    MR_CLASS(Latin1Encoding, Encoding)
public:
    void ctor();
    mr::String get_WebName() override;
    size_t EncodedLength(std::u16string_view units) override;
    void EncodeTo(std::u16string_view units, uint8_t* out) override;
    size_t DecodeTo(const uint8_t* bytes, size_t length, char16_t* out) override;
};

}  // namespace System::Text

namespace mr {
// The checks of a (buffer, index, count) argument triple: null → ArgumentNullException,
// negative index or count → ArgumentOutOfRangeException, past the end → ArgumentException
// (ArgumentOutOfRangeException when outOfRangeForEnd).
void CheckBufferRange(Object* buffer, int64_t bufferLength, int32_t index, int32_t count, const char* bufferName,
                      bool outOfRangeForEnd);
// A managed byte array holding a copy of the bytes.
Array<uint8_t> ByteArrayOf(const void* bytes, size_t length);
}  // namespace mr
