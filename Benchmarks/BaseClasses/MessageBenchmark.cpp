// Delivery of one message to one object through the class-by-message table, against a direct
// virtual call of the same handler body.
#include <benchmark/benchmark.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"

namespace
{
// Both handler bodies add to this global, and reading it after the loops keeps their work
// observable.
int g_Received;

class Receiver : public EditorExtension
{
public:
    explicit Receiver(MemLabelId label) : EditorExtension(label) {}
    const TypeRecord* GetType() const override { return &ClassType::Transform; }
    // Virtual and not inlined, so the baseline pays for a real call.
    virtual __attribute__((noinline)) void OnAdded(int value) { g_Received += value; }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(Receiver, label)(label); }
};

// The same body as Receiver::OnAdded.
void Handle(Object*, int, MessageData& data)
{
    g_Received += data.intValue;
}

// Created with kDoNotRegister; GetReceiver adds it to a registry of its own instead.
MessageIdentifier g_Message("OnDidAddComponent", MessageIdentifier::kNoOptions, &ClassType::Component, nullptr, MessageIdentifier::kDoNotRegister);

Receiver* GetReceiver()
{
    // Runs once, for whichever benchmark comes first; both then use the same receiver.
    static Receiver* receiver = [] {
        ClassImplementation implementation = GetClassImplementation(ClassType::Transform);
        // Bound before the classes are registered, so that Produce at the end creates a Receiver
        // for the Transform type. The static_cast there depends on it.
        implementation.factory = &Receiver::Produce;
        AttachClassImplementation(ClassType::Transform, implementation);
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        // Static because the message handler is given its address and outlives this lambda.
        static MessageIdentifierRegistry registry;
        registry.Add(&g_Message);
        GetMessageHandler().Initialize(&ClassType::Object, &registry);
        // The callback is registered for Component while the receiver reports Transform, so
        // delivery depends on ResolveCallbacks carrying it down to derived classes. It therefore
        // has to be registered before that call.
        GetMessageHandler().RegisterMessageCallback(&ClassType::Component, g_Message, &Handle, &ClassType::Component);
        GetMessageHandler().ResolveCallbacks();
        return static_cast<Receiver*>(Object::Produce(&ClassType::Transform, &ClassType::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    }();
    return receiver;
}

void BM_SendMessage_Engine(benchmark::State& state)
{
    Receiver* receiver = GetReceiver();
    MessageData data;
    // Matches the argument of OnAdded(1) in the baseline, so both paths add the same amount.
    data.intValue = 1;
    for (auto _ : state)
    {
        Receiver* hidden = receiver;
        // The compiler must assume the pointer may have changed here, so it cannot work out the
        // receiver's class in advance and skip the lookup.
        benchmark::DoNotOptimize(hidden);
        SendMessageToObject(*hidden, g_Message, data);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(g_Received);
}
BENCHMARK(BM_SendMessage_Engine);

void BM_SendMessage_Baseline(benchmark::State& state)
{
    Receiver* receiver = GetReceiver();
    for (auto _ : state)
    {
        Receiver* hidden = receiver;
        // Hides the object's real class in the same way, which keeps the call below going through
        // the virtual table.
        benchmark::DoNotOptimize(hidden);
        hidden->OnAdded(1);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(g_Received);
}
BENCHMARK(BM_SendMessage_Baseline);
} // namespace
