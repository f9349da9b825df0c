#include "Platform/ManagedRuntime/InternalCallRegistry.h"

#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <cstring>
#include <mutex>

namespace mr {

InternalCallRegistry& InternalCallRegistry::Global()
{
    static InternalCallRegistry* registry = new InternalCallRegistry;  // usable before and after statics
    return *registry;
}

void InternalCallRegistry::Add(const char* name, void* function, const char* shape, void* invoker, const void* exactType)
{
    if (!name || !*name) {
        ReportError("An internal call needs a name");
        return;
    }
    std::unique_lock lock(m_Mutex);
    Entry& entry = m_Calls[name];
    entry.m_Typed = Intern(function, shape && *shape ? invoker : nullptr);
    entry.m_Untyped = Intern(function, nullptr);
    entry.m_ExactType = entry.m_Typed->m_Invoker ? exactType : nullptr;
    entry.m_Shape = shape ? shape : "";
}

const InternalCallTarget* InternalCallRegistry::Intern(void* function, void* invoker)
{
    return &*m_Targets.insert(InternalCallTarget{function, invoker}).first;
}

const InternalCallRegistry::Entry* InternalCallRegistry::Find(const char* text) const
{
    if (!text || !*text)
        return nullptr;
    std::string_view whole(text);
    auto it = m_Calls.find(whole);
    if (it != m_Calls.end())
        return &it->second;
    size_t paren = whole.find('(');
    if (paren == std::string_view::npos)
        return nullptr;
    it = m_Calls.find(whole.substr(0, paren));
    return it != m_Calls.end() ? &it->second : nullptr;
}

void* InternalCallRegistry::Resolve(const char* text) const
{
    std::shared_lock lock(m_Mutex);
    const Entry* e = Find(text);
    return e ? e->m_Typed->m_Function : nullptr;
}

const InternalCallTarget* InternalCallRegistry::ResolveTarget(const char* text, const char* shape, const void* exactType) const
{
    std::shared_lock lock(m_Mutex);
    const Entry* e = Find(text);
    if (!e)
        return nullptr;
    // A binding of the native's own type calls it directly.
    if (exactType && e->m_ExactType == exactType)
        return e->m_Untyped;
    // The invoker's function type follows its own shape; called for another it would not match.
    return shape && e->m_Shape == shape ? e->m_Typed : e->m_Untyped;
}

const char* InternalCallRegistry::ResolveShape(const char* text) const
{
    std::shared_lock lock(m_Mutex);
    const Entry* e = Find(text);
    return e && !e->m_Shape.empty() ? e->m_Shape.c_str() : nullptr;
}

bool InternalCallRegistry::Contains(const char* text) const
{
    std::shared_lock lock(m_Mutex);
    return text && m_Calls.find(std::string_view(text)) != m_Calls.end();
}

void InternalCallRegistry::Remove(const char* text)
{
    if (!text)
        return;
    // The targets stay: bindings may still hold them.
    std::unique_lock lock(m_Mutex);
    auto it = m_Calls.find(std::string_view(text));
    if (it != m_Calls.end())
        m_Calls.erase(it);
}

void InternalCallRegistry::Clear()
{
    // The targets stay: bindings may still hold them.
    std::unique_lock lock(m_Mutex);
    m_Calls.clear();
}

namespace {

struct BindingList {
    std::mutex m_Mutex;
    std::vector<BindingRecord> m_Bindings;
};

BindingList& Bindings()
{
    static BindingList* list = new BindingList;
    return *list;
}

}  // namespace

bool RegisterBinding(const char* name, std::atomic<void*>* slot, const char* (*shape)(), std::atomic<void*>* direct)
{
    BindingList& list = Bindings();
    std::lock_guard lock(list.m_Mutex);
    list.m_Bindings.push_back({name, slot, shape, direct});
    return true;
}

std::vector<BindingRecord> AllBindings()
{
    BindingList& list = Bindings();
    std::lock_guard lock(list.m_Mutex);
    return list.m_Bindings;
}

std::vector<std::string> FindUnresolvedBindings(const InternalCallRegistry& registry)
{
    std::vector<std::string> missing;
    for (const BindingRecord& b : AllBindings())
        if (!registry.Resolve(b.m_Name))
            missing.emplace_back(b.m_Name);
    return missing;
}

const InternalCallTarget* ResolveBindingTargetOrThrow(const char* name, const char* (*shape)(), const void* exactType)
{
    InternalCallRegistry& registry = InternalCallRegistry::Global();
    const char* expected = shape ? shape() : nullptr;
    const InternalCallTarget* target = registry.ResolveTarget(name, expected, exactType);
    if (!target || !target->m_Function)
        Throw<System::MissingMethodException>(String::FromUtf8(name));
#ifndef NDEBUG
    const char* registered = registry.ResolveShape(name);
    if (registered && expected && std::strcmp(registered, expected) != 0)
        ReportError("Internal call '%s' is registered with the shape %s but its binding calls it as %s", name, registered, expected);
#endif
    return target;
}

void* ResolveBindingOrThrow(const char* name, const char* (*shape)())
{
    return ResolveBindingTargetOrThrow(name, shape)->m_Function;
}

namespace testing {
void ResetBindingSlots()
{
    for (const BindingRecord& b : AllBindings()) {
        if (b.m_Direct)
            b.m_Direct->store(nullptr, std::memory_order_release);
        b.m_Slot->store(nullptr, std::memory_order_release);
    }
}
}  // namespace testing

}  // namespace mr
