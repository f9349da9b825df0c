#pragma once
// A started audio manager on the offline pump output (48,000 Hz, 1,000-frame blocks) behind the
// logging kit seam, with its sound manager, and tone files written for the test: a 440 Hz mono
// WAV at half amplitude, alone and twice inside a resource file after a block of other bytes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Modules/Audio/ScriptedAudioKit.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"
#include "Tests/Support/AudioKitTestTools.h"

namespace AudioTest
{
// A physics interface that reports a rigid body, with one velocity, on the game objects it was
// told about; installed for the life of the object (listeners and sources follow bodies).
class FakeBodies : public IPhysics
{
public:
    FakeBodies() : m_Saved(GetIPhysics()) { SetIPhysics(this); }
    ~FakeBodies() { SetIPhysics(m_Saved); }
    FakeBodies(const FakeBodies&) = delete;
    FakeBodies& operator=(const FakeBodies&) = delete;

    bool GetGameObjectRigidbodyVelocity(GameObject& gameObject, Vector3f& out) override
    {
        if (std::find(bodies.begin(), bodies.end(), &gameObject) == bodies.end())
            return false;
        out = velocity;
        return true;
    }
    std::vector<GameObject*> bodies;
    Vector3f velocity = Vector3f(0, 0, 0);

private:
    IPhysics* m_Saved;
};

class SoundTestFixture : public ObjectModelTest::ObjectModelFixture
{
protected:
    static constexpr int kRate = 48000;
    /// Bytes in front of the WAV inside the resource file.
    static constexpr size_t kResourceOffset = 4096;

    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        SetMainThreadID();
        // The kit reads files through the engine's file system.
        m_OwnsFileSystem = GetFileSystemPtr() == nullptr;
        if (m_OwnsFileSystem)
            CreateFileSystem();
        AudioKitDebugSetLevel(0);
        m_Manager = static_cast<AudioManager*>(
            Object::Produce(&ClassType::AudioManager, &ClassType::AudioManager, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Manager, nullptr);
        m_Manager->SetKit(&m_Kit);
        SetGameManager(AudioManager::kManagerIndex, m_Manager);
        m_Manager->GetSettings().sampleRate = kRate;
        m_Manager->GetSettings().dspBufferSize = 1000;
        ASSERT_TRUE(m_Manager->InitAudioKit(false));
        m_Sounds = m_Manager->GetSoundManager();
        ASSERT_NE(m_Sounds, nullptr);
        m_System = m_Manager->GetAudioKitSystem();
        WriteToneFiles();
    }
    void TearDown() override
    {
        m_System->holdNonBlockingOpens(false);
        SetGameManager(AudioManager::kManagerIndex, nullptr);
        DeleteObjectInternal(m_Manager);
        if (m_OwnsFileSystem)
            DestroyFileSystem();
        ObjectModelFixture::TearDown();
    }

    void WriteToneFiles()
    {
        m_Dir = ::testing::TempDir() + "ondrel-sound-" + std::to_string(::getpid());
        audiokittest::Run("mkdir -p '" + m_Dir + "'");
        std::vector<float> tone(kRate);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / kRate));
        m_WavPath = m_Dir + "/t440.wav";
        ASSERT_TRUE(audiokittest::WriteWav(m_WavPath, tone.data(), tone.size(), 1, kRate, 16));
        const std::string wav = audiokittest::ReadFile(m_WavPath);
        m_WavSize = wav.size();
        m_ResourcePath = m_Dir + "/sounds.resource";
        std::ofstream out(m_ResourcePath, std::ios::binary);
        out << std::string(kResourceOffset, '\x5a') << wav << wav << std::string(512, '\x11');
    }

    StreamedResource WavResource() const
    {
        StreamedResource resource;
        resource.m_Source = m_WavPath.c_str();
        resource.m_Offset = 0;
        resource.m_Size = 0;
        return resource;
    }
    StreamedResource ResourceAt(uint64_t offset, uint64_t size) const
    {
        StreamedResource resource;
        resource.m_Source = m_ResourcePath.c_str();
        resource.m_Offset = offset;
        resource.m_Size = size;
        return resource;
    }

    /// Runs frames (sound manager and kit update) until the condition holds or two seconds pass.
    template <class Condition>
    bool RunFramesUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            m_Sounds->Update();
            m_System->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    ScriptedAudioKit m_Kit;
    AudioManager* m_Manager = nullptr;
    SoundManager* m_Sounds = nullptr;
    AudioKitSystem* m_System = nullptr;
    std::string m_Dir;
    std::string m_WavPath;
    std::string m_ResourcePath;
    size_t m_WavSize = 0;
    bool m_OwnsFileSystem = false;
};
} // namespace AudioTest
