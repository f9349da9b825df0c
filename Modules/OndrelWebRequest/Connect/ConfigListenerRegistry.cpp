/*
 * Parses the downloaded text into one document, then lets the listeners of each registered name
 * read from it. Bad text is turned away before the lock is taken. The callbacks themselves run
 * under that non-recursive lock, so a listener must not call Register, Unregister or Dispatch on
 * the same registry.
 */
#include "Modules/OndrelWebRequest/Connect/ConfigListenerRegistry.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Json/JsonTextReader.h"
#include "Runtime/Utilities/Format.h"

bool ConfigListenerRegistry::Register(const core::string& name, Function function, const void* userData)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The first registration of a name creates its list here; Unregister uses find instead, so an
    // unknown name adds no empty entry.
    return m_Listeners[name].Register(function, userData);
}

void ConfigListenerRegistry::Unregister(const core::string& name, Function function, const void* userData)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Listeners.find(name);
    if (found != m_Listeners.end())
        found->second.Unregister(function, userData);
}

bool ConfigListenerRegistry::Dispatch(const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return false;
    // The parser reads up to a NUL: a copy makes sure the text ends where its length says.
    const core::string copy(text, length, kMemOndrelConnect);
    JsonDocument document;
    const JsonParseResult result = ParseJsonCopy(document, copy.c_str());
    if (result.IsError())
    {
        WarningString(Format("Online services: the remote configuration could not be read (%s at offset %zu); the settings stay as they were",
            GetJsonParseErrorText(result.code), result.offset));
        return false;
    }
    if (!document.IsObject())
    {
        WarningString("Online services: the remote configuration is not a JSON object; the settings stay as they were");
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& [name, listeners] : m_Listeners)
    {
        if (!document.HasMember(name.c_str()))
            continue;
        // Listeners get the whole document, so each has to look up its own section by the name
        // passed.
        listeners.Invoke(name, document);
    }
    return true;
}

void ConfigListenerRegistry::Release()
{
    // fetch_sub returns the count before the decrease, so 1 marks the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}
