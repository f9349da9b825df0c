// The texts the audio manager logs, by name (tests compare with these). The initialisation step
// messages are followed by the kit's text of the failing result.
#pragma once

namespace AudioManagerMessages
{
// Declaring the constant inline gives all files that include this header one shared variable. The
// compiler joins the two literals with nothing between them, so the space that ends the first one
// is part of the text.
inline constexpr const char* kDebugOutputUnsupported =
    "This version of audio kit does not support debug output. Please rebuild Ondrel with the Debug (-D postfixed) version of the audio kit "
    "libraries, or turn off the audio kit logging switches.";
// Ends in three dots and a space so that the kit's result text can be appended directly; without
// the space the two would run together.
inline constexpr const char* kFailedToInitialize = "audio kit failed to initialize ... ";
inline constexpr const char* kFailedToRegisterOutputRecorder = "audio kit failed to register internal output recorder ... ";
inline constexpr const char* kFailedToSetupSystemCallbacks = "audio kit failed to setup system callbacks ... ";
inline constexpr const char* kFailedToSetupChannelCallbacks = "audio kit failed to setup channel callbacks ... ";
inline constexpr const char* kFailedToSetupChannelGroups = "audio kit failed to setup channel groups ... ";
inline constexpr const char* kFailedToGetNumberOfDrivers = "audio kit failed to get number of drivers ... ";
inline constexpr const char* kFailedToInitializeNoSound = "audio kit failed to initialize nosound device ... ";
inline constexpr const char* kFailedToGetDriverCapabilities = "audio kit failed to get driver capabilities ... ";
// A complete sentence with its own full stop: it tells what happens next (stereo) and leaves no
// opening for a result text.
inline constexpr const char* kCouldNotSetSpeakerMode =
    "audio kit could not set speaker mode to the one specified in the project settings. Falling back to stereo.";
inline constexpr const char* kFailedToSetSpeakerMode = "audio kit failed to set speaker mode ... ";
inline constexpr const char* kFailedToGetNumberOfDSPBuffers = "audio kit failed to get number of DSP buffers";
inline constexpr const char* kFailedToSetDSPBufferSize = "audio kit failed to set DSP Buffer size ... ";
inline constexpr const char* kFailedToSetSoftwareChannels = "audio kit failed to set software channel count ... ";
// Also a closed sentence: it announces the attempt with the null output, whose own failure has a
// separate text, kFailedToInitializeNoSound.
inline constexpr const char* kFailedToInitializeOutputDevice =
    "audio kit failed to initialize the output device, attempting to initialize the null output.";
inline constexpr const char* kDeviceChangeFailed =
    "Default audio device was changed, but the audio system failed to initialize it. Attempting to reset sound system.";
// The text states the limit of two recursions and names the script-side argument and call, so it
// has to change together with them.
inline constexpr const char* kConfigurationChangeRecursion =
    "It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after two "
    "recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device changes.";
/// Followed by the names of the fields that were not numbers.
inline constexpr const char* kSettingsNotANumber = "AudioManager: stored settings that were not numbers took their default values:";
} // namespace AudioManagerMessages
