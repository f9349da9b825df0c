// The script-cache registry under threads that take and drop references at once (built into the
// ThreadSanitizer pass's program too).
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

using ScriptHarness::Harness;

// Releasing the last user reference while other threads take and drop references of the same
// class: the registry's check and the drop are one step, so no thread frees a cache another still
// reads (a freed cache here shows as a wrong class or a count below one, or under the sanitizers).
TEST(MonoScriptCache, ReleaseAndRecreateFromEightThreads)
{
    Harness harness;
    MonoManager& manager = GetMonoManager();
    ScriptingClassPtr klass = mr::ClassOf<ScriptFixture::Lifecycle>();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([klass, &wrong] {
            for (int i = 0; i < 10000; ++i)
            {
                MonoScriptCache* cache = AcquireScriptCache(klass, nullptr, 0);
                if (cache->GetClass() != klass || cache->GetReferenceCount() < 1)
                    wrong.fetch_add(1);
                cache->Release();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(manager.FindScriptCache(ScriptingManager::ScriptCacheKey(klass)), nullptr);
}
