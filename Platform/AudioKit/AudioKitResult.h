// Results of every audio kit call and their texts. The numbers are part of the kit's interface:
// the engine's warning paths compare against them. Any thread may call AudioKitResultString.
#pragma once

/// A kit call's outcome; 0 is success. Codes 0 to 95 have a text; other values are "Unknown error.".
enum AudioKitResult : int
{
    AUDIOKIT_OK = 0,
    AUDIOKIT_ERR_NOT_INITIALIZED = 1,          ///< the system has not been initialised (or was closed)
    AUDIOKIT_ERR_ALREADY_INITIALIZED = 2,      ///< a set-up call that only works before init
    AUDIOKIT_ERR_BAD_STATE = 3,                ///< the object is not in a state that allows the call
    AUDIOKIT_ERR_CHANNEL_ALLOC = 10,           ///< no free virtual channel
    AUDIOKIT_ERR_DSP_CYCLE = 12,               ///< a connection would make the DSP graph cyclic
    AUDIOKIT_ERR_DSP_NOT_CONNECTED = 13,       ///< the DSP has no such connection
    AUDIOKIT_ERR_DSP_OWNED = 14,               ///< the unit belongs to a channel group and cannot be changed
    AUDIOKIT_ERR_FILE_BAD = 19,                ///< a file read, close or seek failed
    AUDIOKIT_ERR_FILE_COULDNOTSEEK = 20,       ///< a seek was refused
    AUDIOKIT_ERR_FILE_EOF = 22,                ///< fewer bytes than asked were read (the count is valid)
    AUDIOKIT_ERR_FILE_NOTFOUND = 23,           ///< the file could not be opened
    AUDIOKIT_ERR_FILE_TOO_LARGE = 24,          ///< a position does not fit the 32-bit file interface
    AUDIOKIT_ERR_FORMAT = 25,                  ///< no decoder takes the data (or not the suggested type)
    AUDIOKIT_ERR_DATA = 26,                    ///< the data is damaged or inconsistent
    AUDIOKIT_ERR_DECODE = 27,                  ///< a decoder library reported an error
    AUDIOKIT_ERR_INTERNAL = 33,                ///< a null file handle or another internal fault
    AUDIOKIT_ERR_INVALID_HANDLE = 36,          ///< the object is gone (a channel that ended)
    AUDIOKIT_ERR_INVALID_PARAM = 37,           ///< an argument is out of range or null
    AUDIOKIT_ERR_MEMORY = 43,                  ///< an allocation failed
    AUDIOKIT_ERR_NOTREADY = 54,                ///< a stream is not primed yet, or a sound still opens
    AUDIOKIT_ERR_OUTPUT_INIT = 60,             ///< the output could not be started
    AUDIOKIT_ERR_OUTPUT_WRITE = 61,            ///< the output refused a block
    AUDIOKIT_ERR_STREAM_IN_USE = 70,           ///< a stream plays on one channel at a time
    AUDIOKIT_ERR_UNSUPPORTED = 80,             ///< the layer does not provide this
};

/// The text of a result: a fixed table of 96 entries (0 to 95), "Unknown error." for any other value.
const char* AudioKitResultString(int result);

/// Number of entries of the text table.
inline constexpr int kAudioKitResultTextCount = 96;
