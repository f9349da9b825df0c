// The audio kit's decoders: bytes come only through file callbacks (the system's, a sound's own,
// or the layer's stdio fallback) within a byte range; libsndfile decodes WAV, AIFF, FLAC and MP3,
// libvorbisfile Ogg Vorbis; raw PCM and PCM callbacks are read directly; the sound-bank container
// of sub-sounds is parsed here. Decoders give interleaved floats. A decoder is used by one thread
// at a time.
#pragma once

#include <cstdint>

#include "Platform/AudioKit/AudioKitTypes.h"

namespace audiokit
{
struct FileCallbacks
{
    AudioKitFileOpenCallback open = nullptr;
    AudioKitFileCloseCallback close = nullptr;
    AudioKitFileReadCallback read = nullptr;
    AudioKitFileSeekCallback seek = nullptr;
    void* userdata = nullptr; ///< given to open (a sound's own callbacks: its exinfo userdata)
};

/// An opened file shared by the views over it (a container's sub-sounds share one).
struct ByteFile;

/// A window [base, base + size) of an opened file with its own read position.
struct ByteView
{
    ByteFile* file = nullptr;
    uint64_t base = 0;
    uint64_t size = 0;
    uint64_t position = 0;
};

/// Opens name through callbacks (the layer's stdio reading when callbacks.open is null) and gives a
/// view of [offset, offset + length) (length 0: to the end). Errors: the open callback's result,
/// AUDIOKIT_ERR_FILE_EOF/AUDIOKIT_ERR_DATA when the range lies past the end.
AudioKitResult OpenByteView(const FileCallbacks& callbacks, const char* name, uint64_t offset, uint64_t length, ByteView* view);
/// A view inside another (the file gains a reference); the range must lie inside the parent.
AudioKitResult SubView(const ByteView& parent, uint64_t offset, uint64_t length, ByteView* view);
/// Reads up to size bytes at the view's position; *got is what arrived. A short read at the
/// view's end is AUDIOKIT_OK with *got < size; a file that ends before the size its open stated
/// gives AUDIOKIT_ERR_FILE_EOF (with *got what arrived); callback failures give their result.
AudioKitResult ReadBytes(ByteView& view, void* buffer, uint64_t size, uint64_t* got);
void CloseByteView(ByteView& view);

struct DecodedFormat
{
    int channels = 0;
    int rate = 0;
    AudioKitSoundFormat format = AUDIOKIT_SOUND_FORMAT_NONE; ///< the data's own format, as reported
    int bits = 0;
    AudioKitSoundType type = AUDIOKIT_SOUND_TYPE_UNKNOWN;
    uint32_t frames = 0;  ///< length in frames (0xFFFFFFFF: endless)
    bool seekable = true;
};

/// Checks of data from outside: 1 to 32 channels, 1 to 384,000 Hz.
inline constexpr int kAudioKitMaxChannels = 32;
inline constexpr int kAudioKitMaxRate = 384000;
bool ValidChannelsAndRate(int channels, int rate);

class Decoder
{
public:
    virtual ~Decoder() = default;
    /// Decodes up to frames frames; returns the frames given (0 at the end), or −1 on an error.
    virtual long Read(float* destination, uint32_t frames) = 0;
    virtual bool Seek(uint32_t frame) = 0;
    const DecodedFormat& Format() const { return m_Format; }

protected:
    DecodedFormat m_Format;
};

/// What a sound open asks for.
struct DecoderRequest
{
    AudioKitMode mode = 0;
    const AudioKitCreateSoundExInfo* exinfo = nullptr;
    AudioKitSoundType suggested = AUDIOKIT_SOUND_TYPE_UNKNOWN;
    AudioKitSound* sound = nullptr; ///< passed to PCM callbacks
};

/// Opens a decoder over view (which it takes over, also on failure). Formats are told by their
/// bytes; a tracker module or AAC answers AUDIOKIT_ERR_FORMAT, and so does anything no decoder takes.
AudioKitResult OpenDecoder(ByteView& view, const DecoderRequest& request, Decoder** decoder);
/// A decoder over an OPENUSER sound's PCM read callback.
AudioKitResult OpenUserDecoder(const DecoderRequest& request, Decoder** decoder);
void DestroyDecoder(Decoder* decoder);

// ---- the sound-bank container (layout in README.md) ----
inline constexpr uint32_t kSoundBankMagic = 0x424B534Fu; ///< "OSKB" in file order
inline constexpr uint32_t kSoundBankVersion = 1;
inline constexpr uint32_t kSoundBankHeaderBytes = 16;
inline constexpr uint32_t kSoundBankEntryBytes = 32;
inline constexpr uint32_t kSoundBankMaxEntries = 4096;

enum SoundBankFormat : uint32_t
{
    kSoundBankPCM16 = 1,     ///< little-endian 16-bit PCM
    kSoundBankPCMFloat = 2,  ///< little-endian 32-bit float PCM
    kSoundBankEncoded = 3,   ///< a whole encoded file (WAV, FLAC, Ogg Vorbis, …) in the byte range
};

struct SoundBankEntry
{
    uint32_t format;
    uint32_t channels;
    uint32_t rate;
    uint64_t offset; ///< from the container's first byte
    uint64_t size;
};

/// True when the view starts with the container's magic (the position is left at 0).
bool LooksLikeSoundBank(ByteView& view);
/// Reads and checks the header and every entry against the bytes there are; on failure logs one
/// line naming the fault and answers AUDIOKIT_ERR_FORMAT (not a container) or AUDIOKIT_ERR_DATA.
AudioKitResult ReadSoundBank(ByteView& view, const char* name, SoundBankEntry** entries, uint32_t* count);
/// A decoder for one entry (raw PCM or an encoded file inside the range).
AudioKitResult OpenSoundBankEntry(const ByteView& container, const SoundBankEntry& entry, const DecoderRequest& request, Decoder** decoder);
} // namespace audiokit
