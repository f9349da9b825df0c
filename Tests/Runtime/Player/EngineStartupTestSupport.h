// A fresh object model with the runtime initialisations run, as the engine start-up finds it in
// a real run; the player-loop table (as the initialisations left it) and the manager table are
// put back afterwards. Main thread.
#pragma once

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

class EngineStartupFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CleanupObjectClass();
        InitializeObjectClass();
        ClearGameManagerTable();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        // Kept after the initialisations: they stay run for the rest of the process, so the steps
        // they installed stay too (a later test that runs them again finds them done and would
        // otherwise find their steps gone).
        m_SavedLoop = GetPlayerLoopCallbacks();
        m_BuiltinResourcesWereReady = GetBuiltinResourceManager() != nullptr && GetBuiltinResourceManager()->IsReady();
    }
    void TearDown() override
    {
        ClearGameManagerTable();
        CleanupObjectClass();
        GetPlayerLoopCallbacks() = m_SavedLoop;
        // A graphics start-up made the built-in resource table ready (and the engine's release
        // left it so): a later test would find its lookups failing loudly, so a fresh table, not
        // yet ready, takes its place.
        if (!m_BuiltinResourcesWereReady && GetBuiltinResourceManager() != nullptr && GetBuiltinResourceManager()->IsReady())
        {
            DestroyBuiltinResourceManager();
            CreateBuiltinResourceManager();
        }
    }

    static Object* MakeObject(TypeRecord& type)
    {
        return Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault);
    }

private:
    PlayerLoopCallbacks m_SavedLoop;
    bool m_BuiltinResourcesWereReady = false;
};
