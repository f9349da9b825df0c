// Shared pieces of the director tests: a log capture, a recording playable and a recording
// output, and a fixture that creates the director and destroys it (with its pools) afterwards.
#pragma once

#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Console/Console.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

// Messages reach it through the engine's logMessage list while the console hook is swapped for a
// silent one, so expected errors do not clutter the test output. It lives by scope: the
// constructor installs both, the destructor removes both. Captures that overlap must end in
// reverse order of creation, or a later one puts back the wrong hook.
class DirectorLogCapture
{
public:
    struct Entry
    {
        std::string message;
        int mode;
    };

    DirectorLogCapture()
    {
        // Must be read before the next line replaces it, or the destructor would restore Silent
        // for good.
        m_SavedHook = GetConsolePrintHook();
        SetConsolePrintHook(&Silent);
        EngineCallbackLists::Get().logMessage.Register(&DirectorLogCapture::OnLog, this);
    }
    ~DirectorLogCapture()
    {
        // Unregisters the same function and pointer pair the constructor registered, so no later
        // message is delivered to a destroyed object.
        EngineCallbackLists::Get().logMessage.Unregister(&DirectorLogCapture::OnLog, this);
        SetConsolePrintHook(m_SavedHook);
    }
    // Matches the whole message exactly; use CountContaining for text with variable parts.
    size_t Count(const std::string& message) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t n = 0;
        for (const Entry& e : m_Entries)
            n += e.message == message ? 1 : 0;
        return n;
    }
    // Counts entries, not occurrences: a message that holds the text twice still adds one.
    size_t CountContaining(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t n = 0;
        for (const Entry& e : m_Entries)
            n += e.message.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    size_t Size() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries.size();
    }
    // Returns a copy made under the lock, so the caller can walk it while further messages arrive.
    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }

private:
    static void OnLog(const void* self, const LogEntry& entry, LogType, bool)
    {
        // Casting const away is valid because the constructor registers a non-const this.
        DirectorLogCapture* capture = const_cast<DirectorLogCapture*>(static_cast<const DirectorLogCapture*>(self));
        std::lock_guard<std::mutex> lock(capture->m_Mutex);
        capture->m_Entries.push_back({entry.message, entry.mode});
    }
    static int Silent(int, const char*, va_list) { return 0; }

    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    ConsolePrintHook m_SavedHook;
};

// Records what the evaluation pass does to it.
class RecordingPlayable : public Playable
{
public:
    // The default kind is the one RecordingOutput accepts, so a node made without arguments can be
    // its source.
    explicit RecordingPlayable(int32_t kind = kPlayableKindAnimation) : Playable(kind) {}

    void PrepareFrame(PlayableTraversal& traversal) override
    {
        ++prepareFrameCount;
        lastEffectiveWeight = traversal.info->effectiveWeight;
        lastEffectiveSpeed = traversal.info->effectiveSpeed;
    }
    void PrepareData(PlayableTraversal&) override { ++prepareDataCount; }
    void OnPlayStateChanged(int32_t state) override { notifiedStates.push_back(state); }
    void OnPlayerPauseChanged(bool paused) override { pauseCalls.push_back(paused); }
    // Makes the node look like one with a managed behaviour.
    void MarkAsScript() { m_ScriptCallbackIndex = 1; }

    int prepareFrameCount = 0;
    int prepareDataCount = 0;
    // Starts at -1 so that a node that was never prepared can be told from one prepared with
    // weight 0.
    float lastEffectiveWeight = -1.0f;
    float lastEffectiveSpeed = -1.0f;
    // Kept in order of arrival, so back() is the latest state the node was told of.
    std::vector<int32_t> notifiedStates;
    std::vector<bool> pauseCalls;
};

class RecordingOutput : public PlayableOutput
{
public:
    explicit RecordingOutput(PlayableGraph* graph, uint32_t nameHash = 0) : PlayableOutput(nameHash, graph) {}

    int32_t GetAcceptedKind() const override { return kPlayableKindAnimation; }
    // Appends what the test put into processEntries and leaves entries already in the array alone.
    void GetProcessCallbacks(dynamic_array<PlayableOutputProcessEntry>& callbacks) override
    {
        for (const PlayableOutputProcessEntry& entry : processEntries)
            callbacks.push_back(entry);
    }
    void OnSourceChanged() override { ++sourceChangedCount; }

    std::vector<PlayableOutputProcessEntry> processEntries;
    int sourceChangedCount = 0;
};

class DirectorTest : public ::testing::Test
{
protected:
    // Starts from a fresh director (and fresh pools) even when start-up already made one.
    void SetUp() override
    {
        DestroyDirectorManager();
        CreateDirectorManager();
    }
    void TearDown() override { DestroyDirectorManager(); }

    // Dereferences the global pointer unchecked, so it is valid only between SetUp and TearDown.
    DirectorManager& Director() { return *GetDirectorManagerPtr(); }

    template <class T = RecordingPlayable, class... Args>
    T* NewPlayable(PlayableGraph* graph, Args&&... args)
    {
        // The graph takes the node over: tests get rid of it through the graph and do not delete
        // the pointer themselves.
        T* playable = ONDREL_NEW(T, kMemDirector)(std::forward<Args>(args)...);
        graph->AddPlayable(playable);
        return playable;
    }
    // A null source makes an output that drives nothing until the test sets one.
    RecordingOutput* NewOutput(PlayableGraph* graph, Playable* source)
    {
        RecordingOutput* output = ONDREL_NEW(RecordingOutput, kMemDirector)(graph);
        if (source != nullptr)
            output->SetSourcePlayable(source);
        return output;
    }
};
