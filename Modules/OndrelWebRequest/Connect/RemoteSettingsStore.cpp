/*
 * Keeps the "prefs" section of the remote configuration as typed values that can be looked up by
 * name. The registry calls OnPrefs, which passes the document to Fill; Fill replaces the whole set
 * under the mutex and then queues a notice for the main thread. Readers take the same mutex, so
 * they see either the old set or the new one.
 */
#include "Modules/OndrelWebRequest/Connect/RemoteSettingsStore.h"

#include <atomic>

#include "Modules/OndrelWebRequest/Connect/ConfigListenerRegistry.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"

namespace
{
void CallManagedOnUpdate()
{
    // The scripts of this build may not define the class: then nobody is told, and nothing is
    // logged, since the values are there to be read all the same.
    ScriptingMethodPtr method = Scripting::FindMethodInAssembly("OndrelEngine.dll", "OndrelEngine", "RemoteSettings", "CallOnUpdate");
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

std::atomic<RemoteSettingsStore::UpdateNotice> g_UpdateNotice{&CallManagedOnUpdate};

// The notice is loaded when the job runs, not when it is queued, so a replacement made in between
// is the one called.
void RunUpdateNotice(void*)
{
    if (RemoteSettingsStore::UpdateNotice notice = g_UpdateNotice.load())
        notice();
}
} // namespace

RemoteSettingsStore::UpdateNotice RemoteSettingsStore::SetUpdateNotice(UpdateNotice notice)
{
    return g_UpdateNotice.exchange(notice != nullptr ? notice : &CallManagedOnUpdate);
}

void RemoteSettingsStore::Register(ConfigListenerRegistry& registry)
{
    if (m_Registered)
        return;
    // Keeps the registry's answer, so a refused registration can be tried again. The registry is
    // given this pointer, so the store must outlive its registration.
    m_Registered = registry.Register(core::string("prefs", kMemOndrelConnect), &OnPrefs, this);
}

void RemoteSettingsStore::Unregister(ConfigListenerRegistry& registry)
{
    if (!m_Registered)
        return;
    registry.Unregister(core::string("prefs", kMemOndrelConnect), &OnPrefs, this);
    m_Registered = false;
}

void RemoteSettingsStore::OnPrefs(const void* self, const core::string&, const JsonValue& document)
{
    // Register is not const, so the object behind the pointer was passed in as modifiable and
    // casting const away is valid.
    const_cast<RemoteSettingsStore*>(static_cast<const RemoteSettingsStore*>(self))->Fill(document);
}

void RemoteSettingsStore::Fill(const JsonValue& document)
{
    if (!document.IsObject())
        return;
    // A document without a "prefs" object keeps the earlier values and sends no notice, whereas an
    // empty object clears them and does send one.
    const auto prefs = document.FindMember("prefs");
    if (prefs == document.MemberEnd() || !prefs->value.IsObject())
        return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Values.clear();
        for (auto member = prefs->value.MemberBegin(); member != prefs->value.MemberEnd(); ++member)
        {
            const JsonValue& value = member->value;
            RemoteSettingValue setting;
            // Must come before IsNumber, which is true for integers too: 42 is kept as an int,
            // 3000000000 and 2.5 as doubles.
            if (value.IsInt())
            {
                setting.kind = RemoteSettingValue::kInt;
                setting.intValue = value.GetInt();
            }
            else if (value.IsNumber())
            {
                // A fraction, or a whole number beyond 32 bits: kept as a double.
                setting.kind = RemoteSettingValue::kDouble;
                setting.doubleValue = value.GetDouble();
            }
            else if (value.IsBool())
            {
                setting.kind = RemoteSettingValue::kBool;
                setting.boolValue = value.GetBool();
            }
            else if (value.IsString())
            {
                setting.kind = RemoteSettingValue::kString;
                setting.text.assign(value.GetString(), value.GetStringLength());
            }
            else
                continue; // null, arrays and objects have no setting kind
            m_Values.emplace(core::string(member->name.GetString(), member->name.GetStringLength(), kMemOndrelConnect), setting);
        }
    }
    // The lock is already released here, so a notice that reads settings back can take it. Without
    // a queue the new values stay in place but nobody is told.
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ScheduleMainThreadJob(&RunUpdateNotice, nullptr);
}

bool RemoteSettingsStore::Get(const core::string& name, RemoteSettingValue& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Values.find(name);
    if (found == m_Values.end())
        return false;
    // Copied while the lock is held, so a later Fill cannot change what the caller got. For an
    // unknown name, out is left as it was.
    out = found->second;
    return true;
}

size_t RemoteSettingsStore::Count() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Values.size();
}
