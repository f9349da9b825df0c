#pragma once
// The audio kit as the audio manager's tests see it: every call the manager makes goes through
// here, is logged as "name(arguments)" (object calls with their kind: "group.addGroup()",
// "dsp.release()"; pointer arguments are left out), may be answered with a forced result, and is
// otherwise passed on to the real kit. The no-sound output the manager asks for becomes the
// kit's offline output (mixed only by pump, into a capture buffer), and before init the kit
// reports no driver, so every run is the same on any machine.
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "Modules/Audio/Public/AudioKitCalls.h"

namespace AudioTest
{
inline void DescribeArgument(std::string& out, const char* text)
{
    out += out.empty() ? "" : ", ";
    out += "\"" + std::string(text != nullptr ? text : "") + "\"";
}

template <class T>
void DescribeArgument(std::string& out, T value)
{
    if constexpr (std::is_same_v<T, bool>)
        out += std::string(out.empty() ? "" : ", ") + (value ? "true" : "false");
    else if constexpr (std::is_floating_point_v<T>)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        out += std::string(out.empty() ? "" : ", ") + text;
    }
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        out += std::string(out.empty() ? "" : ", ") + std::to_string(static_cast<long long>(value));
    // Pointers (objects, out-parameters, callbacks) say nothing stable.
}

template <class... T>
std::string Describe(T... values)
{
    std::string out;
    (DescribeArgument(out, values), ...);
    return out;
}

// The logging and forcing layer over every call of the seam.
class LoggingAudioKit : public AudioKitCalls
{
public:
    /// The next `times` calls of this name (as logged, without arguments) answer `result`
    /// without reaching the kit (times < 0: every call).
    void Force(const std::string& name, AudioKitResult result, int times = 1) { m_Forced[name] = {result, times}; }
    void ClearForced() { m_Forced.clear(); }

    std::vector<std::string> log;
    /// The names of the calls logged since `from` (an index into the log), without arguments.
    std::vector<std::string> NamesSince(size_t from) const
    {
        std::vector<std::string> names;
        for (size_t i = from; i < log.size(); ++i)
            names.push_back(log[i].substr(0, log[i].find('(')));
        return names;
    }
    /// How many logged calls are exactly `entry`.
    int Count(const std::string& entry) const
    {
        int n = 0;
        for (const std::string& e : log)
            n += e == entry ? 1 : 0;
        return n;
    }

#define ONDREL_SCRIPTED_OBJECT_CALL(Class, prefix, name, params, args)                          \
    AudioKitResult name(Class* self ONDREL_AUDIO_KIT_EXPAND params) override                \
    {                                                                                       \
        AudioKitResult forced;                                                              \
        if (Enter(prefix #name, Describe args, forced))                                    \
            return forced;                                                                  \
        return AudioKitCalls::name(self ONDREL_SCRIPTED_COMMA_ARGS args);                   \
    }
#define ONDREL_SCRIPTED_COMMA_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
    ONDREL_AUDIO_KIT_OBJECT_CALLS(ONDREL_SCRIPTED_OBJECT_CALL)
#undef ONDREL_SCRIPTED_OBJECT_CALL

#define ONDREL_SCRIPTED_PROCESS_CALL(name, function, params, args) \
    AudioKitResult name params override                           \
    {                                                              \
        AudioKitResult forced;                                     \
        if (Enter(#name, Describe args, forced))                  \
            return forced;                                         \
        return AudioKitCalls::name args;                           \
    }
    ONDREL_AUDIO_KIT_PROCESS_CALLS(ONDREL_SCRIPTED_PROCESS_CALL)
#undef ONDREL_SCRIPTED_PROCESS_CALL
#undef ONDREL_SCRIPTED_COMMA_ARGS

protected:
    /// Logs the call; true (with the result) when it is forced.
    bool Enter(const char* name, const std::string& arguments, AudioKitResult& forced)
    {
        log.push_back(std::string(name) + "(" + arguments + ")");
        auto it = m_Forced.find(name);
        if (it == m_Forced.end() || it->second.second == 0)
            return false;
        forced = it->second.first;
        if (it->second.second > 0)
            --it->second.second;
        return true;
    }

private:
    std::map<std::string, std::pair<AudioKitResult, int>> m_Forced;
};

// The device the tests run on: no driver before init, the offline output for the no-sound one,
// the driver's speaker mode of the test's choosing, and a driver table of the test's choosing.
class ScriptedAudioKit final : public LoggingAudioKit
{
public:
    /// The no-sound output asked for is the offline one (false: the real no-sound output).
    bool offline = true;
    /// getNumDrivers' answer before init (-1: the kit's own).
    int driversBeforeInit = 0;
    /// getDriverCaps' speaker mode (AUDIOKIT_SPEAKERMODE_MAX: the kit's own).
    AudioKitSpeakerMode driverSpeakerMode = AUDIOKIT_SPEAKERMODE_MAX;
    /// The driver data the last init was given.
    const void* lastDriverData = nullptr;
    /// Output drivers after init in place of the kit's, by their identifiers (empty: the kit's
    /// own), and the one selected.
    std::vector<AudioKitGuid> drivers;
    int currentDriver = 0;

    AudioKitResult setOutput(AudioKitSystem* self, AudioKitOutputType output) override
    {
        const AudioKitResult result = LoggingAudioKit::setOutput(self, output);
        if (result == AUDIOKIT_OK && offline && output == AUDIOKIT_OUTPUTTYPE_NOSOUND)
            return self->setOutput(AUDIOKIT_OUTPUTTYPE_OFFLINE);
        return result;
    }
    AudioKitResult getNumDrivers(AudioKitSystem* self, int* numdrivers) override
    {
        AudioKitResult forced;
        if (!drivers.empty() && IsInitialised(self))
        {
            if (Enter("getNumDrivers", Describe(numdrivers), forced))
                return forced;
            *numdrivers = static_cast<int>(drivers.size());
            return AUDIOKIT_OK;
        }
        const AudioKitResult result = LoggingAudioKit::getNumDrivers(self, numdrivers);
        if (result == AUDIOKIT_OK && numdrivers != nullptr && driversBeforeInit >= 0 && !IsInitialised(self))
            *numdrivers = driversBeforeInit;
        return result;
    }
    AudioKitResult getDriverInfo(AudioKitSystem* self, int id, char* name, int namelen, AudioKitGuid* guid) override
    {
        if (drivers.empty())
            return LoggingAudioKit::getDriverInfo(self, id, name, namelen, guid);
        AudioKitResult forced;
        if (Enter("getDriverInfo", Describe(id, name, namelen, guid), forced))
            return forced;
        if (id < 0 || id >= static_cast<int>(drivers.size()))
            return AUDIOKIT_ERR_INVALID_PARAM;
        if (name != nullptr && namelen > 0)
            std::snprintf(name, static_cast<size_t>(namelen), "driver %d", id);
        if (guid != nullptr)
            *guid = drivers[static_cast<size_t>(id)];
        return AUDIOKIT_OK;
    }
    AudioKitResult getDriver(AudioKitSystem* self, int* driver) override
    {
        if (drivers.empty())
            return LoggingAudioKit::getDriver(self, driver);
        AudioKitResult forced;
        if (Enter("getDriver", Describe(driver), forced))
            return forced;
        *driver = currentDriver;
        return AUDIOKIT_OK;
    }
    AudioKitResult setDriver(AudioKitSystem* self, int driver) override
    {
        if (drivers.empty())
            return LoggingAudioKit::setDriver(self, driver);
        AudioKitResult forced;
        if (Enter("setDriver", Describe(driver), forced))
            return forced;
        if (driver < 0 || driver >= static_cast<int>(drivers.size()))
            return AUDIOKIT_ERR_INVALID_PARAM;
        currentDriver = driver;
        return AUDIOKIT_OK;
    }
    AudioKitResult getDriverCaps(AudioKitSystem* self, int id, unsigned int* caps, int* rate, AudioKitSpeakerMode* speakermode) override
    {
        const AudioKitResult result = LoggingAudioKit::getDriverCaps(self, id, caps, rate, speakermode);
        if (result == AUDIOKIT_OK && speakermode != nullptr && driverSpeakerMode != AUDIOKIT_SPEAKERMODE_MAX)
            *speakermode = driverSpeakerMode;
        return result;
    }
    AudioKitResult init(AudioKitSystem* self, int maxchannels, AudioKitInitFlags flags, void* extradriverdata) override
    {
        lastDriverData = extradriverdata;
        const AudioKitResult result = LoggingAudioKit::init(self, maxchannels, flags, extradriverdata);
        if (result == AUDIOKIT_OK)
            m_Initialised[self] = true;
        return result;
    }
    AudioKitResult close(AudioKitSystem* self) override
    {
        m_Initialised.erase(self);
        return LoggingAudioKit::close(self);
    }
    AudioKitResult release(AudioKitSystem* self) override
    {
        m_Initialised.erase(self);
        return LoggingAudioKit::release(self);
    }
    using LoggingAudioKit::release;

private:
    bool IsInitialised(AudioKitSystem* system) const { return m_Initialised.count(system) != 0; }
    std::map<AudioKitSystem*, bool> m_Initialised;
};
} // namespace AudioTest
