// Delivering 10,000 posted plug-in messages to a counting fake script layer (posting included:
// the copies into the queue, then one delivery pass) against copying the same name, method and
// text triples into a std::vector and calling the fake per element.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/NativeMessages.h"

namespace
{
// Measures posting and delivering a batch of messages, with a fake script layer that only counts,
// so the queue's own cost dominates. The engine case installs the layer, posts and delivers in
// each iteration, then puts the previous layer back. The plain case passes copied strings to the
// same find and send functions, and both add to one global counter.
constexpr int kMessages = 10000;
int64_t g_Delivered = 0;
// Only the address matters here: CountingFind hands it out as a non-null object and CountingSend
// ignores it.
alignas(16) char g_Object[16];

GameObject* CountingFind(const char*)
{
    return reinterpret_cast<GameObject*>(g_Object);
}

ScriptingObjectPtr CountingConvert(const MessageValue& value)
{
    // Hands back the message's own characters without a copy, so the result is valid no longer
    // than they are.
    return value.string.characters;
}

bool CountingSend(GameObject*, const char*, ScriptingObjectPtr argument)
{
    g_Delivered += argument != nullptr ? 1 : 0;
    return true;
}

const NativeMessageScriptLayer kCountingLayer = {&CountingFind, &CountingConvert, &CountingSend};

void BM_DeliverNativeMessages_Engine(benchmark::State& state)
{
    // The layer is process-wide state, so the previous one is kept and restored after the loop.
    const NativeMessageScriptLayer* previous = SetNativeMessageScriptLayer(&kCountingLayer);
    for (auto _ : state)
    {
        for (int i = 0; i < kMessages; ++i)
            SendMessageFromNative("SaveBridge", "OnCloudSaveLoaded", "slot-1:ok");
        DeliverNativeMessages(GetNativeMessageQueue());
    }
    SetNativeMessageScriptLayer(previous);
    benchmark::DoNotOptimize(g_Delivered);
}
BENCHMARK(BM_DeliverNativeMessages_Engine)->Unit(benchmark::kMicrosecond);

struct PlainMessage
{
    std::string object;
    std::string method;
    std::string text;
};

void BM_DeliverNativeMessages_Baseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Declared inside the loop and not reserved, so growth, string copies and destruction all
        // count in the time.
        std::vector<PlainMessage> messages;
        for (int i = 0; i < kMessages; ++i)
            messages.push_back(PlainMessage{"SaveBridge", "OnCloudSaveLoaded", "slot-1:ok"});
        for (const PlainMessage& message : messages)
        {
            GameObject* object = CountingFind(message.object.c_str());
            // The cast only satisfies the parameter type; CountingSend tests the pointer for null
            // and never writes through it.
            CountingSend(object, message.method.c_str(), const_cast<char*>(message.text.c_str()));
        }
        benchmark::DoNotOptimize(messages.data());
    }
    benchmark::DoNotOptimize(g_Delivered);
}
BENCHMARK(BM_DeliverNativeMessages_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
