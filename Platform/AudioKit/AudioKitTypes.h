// The audio kit's plain types: flags, enumerations, records and callback signatures shared by
// the system, sounds, channels, channel groups and DSP units. Values that the engine stores or
// compares (mode bits, sound types, result codes) are fixed here and never renumbered.
#pragma once

#include <cstdint>

#include "Platform/AudioKit/AudioKitResult.h"

class AudioKitSystem;
class AudioKitSound;
class AudioKitChannel;
class AudioKitChannelGroup;
class AudioKitDSP;
class AudioKitDSPConnection;

struct AudioKitVector
{
    float x, y, z;
};

/// A 16-byte driver identifier.
struct AudioKitGuid
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

/// How a sound is opened and played (bits combine).
typedef uint32_t AudioKitMode;
enum : AudioKitMode
{
    AUDIOKIT_DEFAULT = 0x0,
    AUDIOKIT_LOOP_OFF = 0x1,
    AUDIOKIT_LOOP_NORMAL = 0x2,
    AUDIOKIT_2D = 0x8,
    AUDIOKIT_3D = 0x10,                      ///< positioned: 3D pan and the rolloff callback apply
    AUDIOKIT_HARDWARE = 0x20,                ///< accepted and treated as software: there are no hardware voices
    AUDIOKIT_SOFTWARE = 0x40,
    AUDIOKIT_CREATESTREAM = 0x80,            ///< decode while playing, on the stream thread
    AUDIOKIT_CREATESAMPLE = 0x100,           ///< decode whole at open
    AUDIOKIT_CREATECOMPRESSEDSAMPLE = 0x200, ///< decoded whole at open, as a sample (see README)
    AUDIOKIT_OPENUSER = 0x400,               ///< PCM from the info record's read callback
    AUDIOKIT_OPENRAW = 0x1000,               ///< headerless PCM with the info record's format
    AUDIOKIT_ACCURATETIME = 0x4000,          ///< accepted; lengths are always exact here
    AUDIOKIT_MPEGSEARCH = 0x8000,            ///< accepted; MPEG lengths come from the decoder
    AUDIOKIT_NONBLOCKING = 0x10000,          ///< open on the loader thread; poll getOpenState
    AUDIOKIT_IGNORETAGS = 0x2000000,         ///< accepted; tags are never read
};

enum AudioKitTimeUnit : uint32_t
{
    AUDIOKIT_TIMEUNIT_MS = 0x1,
    AUDIOKIT_TIMEUNIT_PCM = 0x2,      ///< sample frames
    AUDIOKIT_TIMEUNIT_PCMBYTES = 0x4, ///< frames × channels × bytes of the sound's format
    AUDIOKIT_TIMEUNIT_RAWBYTES = 0x8, ///< bytes of the encoded data (stream buffer sizes only)
};

enum AudioKitSoundFormat : int
{
    AUDIOKIT_SOUND_FORMAT_NONE = 0,
    AUDIOKIT_SOUND_FORMAT_PCM8 = 1,
    AUDIOKIT_SOUND_FORMAT_PCM16 = 2,
    AUDIOKIT_SOUND_FORMAT_PCM24 = 3,
    AUDIOKIT_SOUND_FORMAT_PCM32 = 4,
    AUDIOKIT_SOUND_FORMAT_PCMFLOAT = 5,
};

/// Codec families. Tracker modules (IT, MOD, S3M, XM) and AAC are recognised by type only: opening
/// one answers AUDIOKIT_ERR_FORMAT.
enum AudioKitSoundType : int
{
    AUDIOKIT_SOUND_TYPE_UNKNOWN = 0,
    AUDIOKIT_SOUND_TYPE_AIFF = 1,
    AUDIOKIT_SOUND_TYPE_FLAC = 6,
    AUDIOKIT_SOUND_TYPE_SOUNDBANK = 8, ///< the kit's own sub-sound container (README)
    AUDIOKIT_SOUND_TYPE_IT = 10,
    AUDIOKIT_SOUND_TYPE_AAC = 11,
    AUDIOKIT_SOUND_TYPE_MOD = 12,
    AUDIOKIT_SOUND_TYPE_MPEG = 13,
    AUDIOKIT_SOUND_TYPE_OGGVORBIS = 14,
    AUDIOKIT_SOUND_TYPE_RAW = 16,
    AUDIOKIT_SOUND_TYPE_S3M = 17,
    AUDIOKIT_SOUND_TYPE_USER = 19,
    AUDIOKIT_SOUND_TYPE_WAV = 20,
    AUDIOKIT_SOUND_TYPE_XM = 21,
};

enum AudioKitOpenState : int
{
    AUDIOKIT_OPENSTATE_READY = 0,
    AUDIOKIT_OPENSTATE_OPENING = 1,
    AUDIOKIT_OPENSTATE_ERROR = 2,
};

/// Channel delays. The DSP-clock kinds take a 64-bit tick split in a high and a low word.
enum AudioKitDelayType : int
{
    AUDIOKIT_DELAYTYPE_END_MS = 0,          ///< high word: end after this many ms of playing (0: none)
    AUDIOKIT_DELAYTYPE_DSPCLOCK_START = 1,  ///< start exactly at this DSP tick
    AUDIOKIT_DELAYTYPE_DSPCLOCK_END = 2,    ///< end exactly at this DSP tick
    AUDIOKIT_DELAYTYPE_DSPCLOCK_PAUSE = 3,  ///< pause exactly at this DSP tick
    AUDIOKIT_DELAYTYPE_MAX = 4,
};

enum AudioKitChannelCallbackType : int
{
    AUDIOKIT_CHANNEL_CALLBACKTYPE_END = 0, ///< the channel ended (by itself or through stop)
};

enum AudioKitSystemCallbackType : int
{
    AUDIOKIT_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0,
};

enum AudioKitOutputType : int
{
    AUDIOKIT_OUTPUTTYPE_AUTODETECT = 0, ///< ALSA when a "default" device opens, else no sound (one log line)
    AUDIOKIT_OUTPUTTYPE_NOSOUND = 2,    ///< mixer thread in real time, output discarded
    AUDIOKIT_OUTPUTTYPE_CAPTURE = 20,   ///< mixer thread in real time, output kept (float buffer, WAV file)
    AUDIOKIT_OUTPUTTYPE_OFFLINE = 21,   ///< no mixer thread: pump() mixes on the caller's thread, output kept
    AUDIOKIT_OUTPUTTYPE_ALSA = 22,      ///< mixer thread writing to ALSA's "default" device
};

enum AudioKitSpeakerMode : int
{
    AUDIOKIT_SPEAKERMODE_RAW = 0,
    AUDIOKIT_SPEAKERMODE_MONO = 1,
    AUDIOKIT_SPEAKERMODE_STEREO = 2,
    AUDIOKIT_SPEAKERMODE_QUAD = 3,
    AUDIOKIT_SPEAKERMODE_SURROUND = 4,
    AUDIOKIT_SPEAKERMODE_5POINT1 = 5,
    AUDIOKIT_SPEAKERMODE_7POINT1 = 6,
    AUDIOKIT_SPEAKERMODE_MATRIX = 7, ///< stereo output meant for a matrix decoder; mixed as stereo
    AUDIOKIT_SPEAKERMODE_MAX = 8,
};

enum AudioKitResampler : int
{
    AUDIOKIT_RESAMPLER_LINEAR = 1, ///< the only resampler; other values are accepted and mixed linearly
};

enum AudioKitMemoryType : uint32_t
{
    AUDIOKIT_MEMORY_NORMAL = 0x0,        ///< objects and bookkeeping
    AUDIOKIT_MEMORY_STREAM_FILE = 0x1,   ///< file read buffers of streams
    AUDIOKIT_MEMORY_STREAM_DECODE = 0x2, ///< decoded PCM buffers of streams
    AUDIOKIT_MEMORY_SAMPLEDATA = 0x4,    ///< decoded PCM of samples
    AUDIOKIT_MEMORY_DSP_BUFFER = 0x8,    ///< mix and DSP unit buffers
    AUDIOKIT_MEMORY_ALL = 0xFFFFFFFF,
};

typedef uint32_t AudioKitInitFlags;
enum : AudioKitInitFlags
{
    AUDIOKIT_INIT_NORMAL = 0x0,
};

/// Channel index of playSound/playDSP: take any free channel (the only index accepted).
inline constexpr int AUDIOKIT_CHANNEL_FREE = -1;

/// Built-in unit types of createDSPByType. The layer has no built-in units: every type answers
/// AUDIOKIT_ERR_UNSUPPORTED.
enum AudioKitDSPType : int
{
    AUDIOKIT_DSP_TYPE_UNKNOWN = 0,
};

/// Reverb send properties of a channel: recorded and returned, never mixed (there is no reverb).
struct AudioKitReverbChannelProperties
{
    int Direct;
    int Room;
    unsigned int Flags;
    AudioKitDSP* ConnectionPoint;
};

// ---- callbacks ------------------------------------------------------------------------------

/// Memory callbacks: every allocation of the layer goes through them, tagged with its memory type.
/// They may be called from any of the layer's threads at once.
typedef void* (*AudioKitMemoryAllocCallback)(unsigned int size, AudioKitMemoryType type);
typedef void* (*AudioKitMemoryReallocCallback)(void* ptr, unsigned int size, AudioKitMemoryType type);
typedef void (*AudioKitMemoryFreeCallback)(void* ptr, AudioKitMemoryType type);

/// File callbacks: every file the layer reads goes through them. Positions are 32-bit. A read
/// that reaches the end answers AUDIOKIT_ERR_FILE_EOF with the bytes it did read in *bytesread.
/// Called on the thread that opens the sound, the loader thread or the stream thread.
typedef AudioKitResult (*AudioKitFileOpenCallback)(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
typedef AudioKitResult (*AudioKitFileCloseCallback)(void* handle, void* userdata);
typedef AudioKitResult (*AudioKitFileReadCallback)(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
typedef AudioKitResult (*AudioKitFileSeekCallback)(void* handle, unsigned int pos, void* userdata);

/// PCM of an AUDIOKIT_OPENUSER sound: fill datalen bytes in the sound's format. Called on the
/// opening thread (samples) or the stream thread, or in pump() on the caller's thread (streams).
typedef AudioKitResult (*AudioKitSoundPCMReadCallback)(AudioKitSound* sound, void* data, unsigned int datalen);
typedef AudioKitResult (*AudioKitSoundPCMSetPosCallback)(AudioKitSound* sound, int subsound, unsigned int position, AudioKitTimeUnit postype);

/// System events, delivered from update() on its caller's thread.
typedef AudioKitResult (*AudioKitSystemCallback)(AudioKitSystem* system, AudioKitSystemCallbackType type, void* data1, void* data2);
/// Channel events: the end of a channel, delivered from update() or inside AudioKitChannel::stop(),
/// on the caller's thread, never on the mixer thread.
typedef AudioKitResult (*AudioKitChannelCallback)(AudioKitChannel* channel, AudioKitChannelCallbackType type, void* data1, void* data2);
/// The distance model: called on the mixer thread once per block for every playing 3D channel; the
/// value multiplies the channel's gain. Without one there is no distance attenuation.
typedef float (*AudioKit3DRolloffCallback)(AudioKitChannel* channel, float distance);

/// Called by each of the layer's threads (mixer, stream, loader) once when it starts and once
/// before it exits, on that thread; lets the engine register the thread with its runtime.
typedef void (*AudioKitThreadHook)(const char* threadName);

enum AudioKitLogLevel : int
{
    AUDIOKIT_LOG_INFO = 0,
    AUDIOKIT_LOG_WARNING = 1,
    AUDIOKIT_LOG_ERROR = 2,
};
/// Receives each of the layer's log lines (no line end). May be called from any of its threads.
typedef void (*AudioKitLogFunction)(AudioKitLogLevel level, const char* message);

// ---- records --------------------------------------------------------------------------------

/// Extra information for createSound. cbsize must be sizeof(AudioKitCreateSoundExInfo); zero
/// the record and fill what is needed.
struct AudioKitCreateSoundExInfo
{
    int cbsize;
    unsigned int length;           ///< bytes of the file to read from fileoffset (0: to the end); OPENUSER: PCM bytes (0xFFFFFFFF: endless)
    unsigned int fileoffset;       ///< first byte of the sound inside the file
    int numchannels;               ///< OPENUSER/OPENRAW: 1 to 32
    int defaultfrequency;          ///< OPENUSER/OPENRAW: 1 to 384,000 Hz
    AudioKitSoundFormat format;    ///< OPENUSER/OPENRAW: PCM8, PCM16, PCM24, PCM32 or PCMFLOAT
    unsigned int decodebuffersize; ///< stream ring size in frames (0: 16,384)
    AudioKitSoundPCMReadCallback pcmreadcallback;
    AudioKitSoundPCMSetPosCallback pcmsetposcallback;
    AudioKitSoundType suggestedsoundtype; ///< a hint; under AUDIOKIT_SOUND_TYPE_SOUNDBANK only a container opens
    AudioKitFileOpenCallback useropen;    ///< file callbacks of this sound only (all four, or none)
    AudioKitFileCloseCallback userclose;
    AudioKitFileReadCallback userread;
    AudioKitFileSeekCallback userseek;
    void* userdata; ///< the sound's initial user data, and the file callbacks' userdata when useropen is set
};

/// The state a DSP callback receives: the unit itself, and a word the callbacks may use.
struct AudioKitDSPState
{
    AudioKitDSP* instance;
    void* plugindata;
};

typedef AudioKitResult (*AudioKitDSPCreateCallback)(AudioKitDSPState* state);
typedef AudioKitResult (*AudioKitDSPReleaseCallback)(AudioKitDSPState* state);
typedef AudioKitResult (*AudioKitDSPResetCallback)(AudioKitDSPState* state);
/// Processes one block on the mixer thread (or in pump()): inbuffer holds length × inchannels
/// interleaved floats (the mix of the unit's inputs), outbuffer receives length × outchannels.
typedef AudioKitResult (*AudioKitDSPReadCallback)(AudioKitDSPState* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels, int outchannels);
typedef AudioKitResult (*AudioKitDSPSetPositionCallback)(AudioKitDSPState* state, unsigned int pos);
typedef AudioKitResult (*AudioKitDSPSetParamCallback)(AudioKitDSPState* state, int index, float value);
typedef AudioKitResult (*AudioKitDSPGetParamCallback)(AudioKitDSPState* state, int index, float* value, char* valuestr);

struct AudioKitDSPParameterDesc
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description; ///< not copied: must outlive the units made from the description
};

/// A custom unit. createDSP copies the record (not the parameter array); userdata becomes the
/// unit's initial user data.
struct AudioKitDSPDescription
{
    char name[32];
    unsigned int version;
    int channels; ///< played by playDSP: channels the unit produces (0: the output's); in a graph every unit runs at the output's channel count
    AudioKitDSPCreateCallback create;
    AudioKitDSPReleaseCallback release;
    AudioKitDSPResetCallback reset;
    AudioKitDSPReadCallback read;
    AudioKitDSPSetPositionCallback setposition;
    int numparameters;
    AudioKitDSPParameterDesc* paramdesc;
    AudioKitDSPSetParamCallback setparameter;
    AudioKitDSPGetParamCallback getparameter;
    void* userdata;
};

/// An engine output plug-in. registerOutput accepts and validates it and answers a handle; the
/// layer never calls it (see README).
struct AudioKitOutputDescription
{
    const char* name;
    unsigned int version;
    int polling;
    AudioKitResult (*getnumdrivers)(void* outputstate, int* numdrivers);
    AudioKitResult (*getdriverinfo)(void* outputstate, int id, char* name, int namelen, AudioKitGuid* guid);
    AudioKitResult (*init)(void* outputstate, int selecteddriver, AudioKitInitFlags flags, int* outputrate, int outputchannels, AudioKitSoundFormat* outputformat, int dspbufferlength, int dspnumbuffers, void* extradriverdata);
};
