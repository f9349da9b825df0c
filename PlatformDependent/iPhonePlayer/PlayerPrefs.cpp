/*
 * Each preference call becomes one operation on the standard user defaults, with its key first
 * passed through EscapedPrefsKey. Setters route the store's answer through ReportPrefsRefusal,
 * which logs a refusal and hands the answer back to the caller. The number getters check the
 * encoding of what they fetched, so a number of the wrong kind gives the default and is not
 * converted.
 */
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include <string>
#include <string_view>

#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The stored form of a key. Keys without "@" (nearly all) are used as they are, without a copy.
class EscapedPrefsKey
{
public:
    // Starts as a view of the caller's string, so that string must outlive this object. Only a key
    // with "@" is copied: "a@b" is stored as "a_b".
    explicit EscapedPrefsKey(const core::string& key) : m_View(key.c_str(), key.size())
    {
        if (m_View.find('@') == std::string_view::npos)
            return;
        m_Copy.assign(m_View.data(), m_View.size());
        for (char& c : m_Copy)
            if (c == '@')
                c = '_';
        // The view now points into this object's own buffer, so the object must not be copied or
        // moved, and it must outlive the view. The callers below build it as a temporary, which
        // lives until the whole store call has returned.
        m_View = m_Copy;
    }
    std::string_view View() const { return m_View; }

private:
    std::string_view m_View;
    std::string m_Copy;
};

bool ReportPrefsRefusal(bool stored)
{
    if (!stored)
        ErrorString("PlayerPrefs: the key or text holds invalid UTF-8, NUL or a control character, which the "
                    "preferences file cannot store; nothing was set.");
    return stored;
}
} // namespace

bool PlayerPrefs::SetInt(const core::string& key, int value)
{
    return ReportPrefsRefusal(NSUserDefaults::StandardUserDefaults().SetInteger(EscapedPrefsKey(key).View(), value));
}

bool PlayerPrefs::SetFloat(const core::string& key, float value)
{
    return ReportPrefsRefusal(NSUserDefaults::StandardUserDefaults().SetFloat(EscapedPrefsKey(key).View(), value));
}

bool PlayerPrefs::SetString(const core::string& key, const core::string& value)
{
    // The length is passed explicitly, so text after an embedded NUL is not silently cut off
    // before the store sees it.
    return ReportPrefsRefusal(NSUserDefaults::StandardUserDefaults().SetObject(
        EscapedPrefsKey(key).View(), PropertyListValue::String(std::string_view(value.c_str(), value.size()))));
}

int PlayerPrefs::GetInt(const core::string& key, int defaultValue)
{
    NSUserDefaults::Number number;
    if (!NSUserDefaults::StandardUserDefaults().GetNumber(EscapedPrefsKey(key).View(), number))
        return defaultValue;
    // Integer encodings only (a boolean is encoded as a char); a stored real reads as the default.
    switch (number.objCType)
    {
        case 'c': case 'C': case 'i': case 'I': case 's': case 'S': case 'l': case 'L': case 'q': case 'Q':
            // Keeps the low 32 bits: a stored 4294967297 (2^32 + 1) reads as 1.
            return static_cast<int>(number.integer);
        default:
            return defaultValue;
    }
}

float PlayerPrefs::GetFloat(const core::string& key, float defaultValue)
{
    NSUserDefaults::Number number;
    if (!NSUserDefaults::StandardUserDefaults().GetNumber(EscapedPrefsKey(key).View(), number))
        return defaultValue;
    // After SetInt(key, 3) this gives the default, not 3.0.
    return number.objCType == 'f' || number.objCType == 'd' ? static_cast<float>(number.real) : defaultValue;
}

core::string PlayerPrefs::GetString(const core::string& key, const core::string& defaultValue)
{
    std::string text;
    if (!NSUserDefaults::StandardUserDefaults().GetString(EscapedPrefsKey(key).View(), text))
        return defaultValue;
    return core::string(text.c_str(), text.size());
}

bool PlayerPrefs::HasKey(const core::string& key)
{
    // No type is checked here, so a key can be present while a getter of another type still
    // answers its default.
    return NSUserDefaults::StandardUserDefaults().HasValue(EscapedPrefsKey(key).View());
}

void PlayerPrefs::DeleteKey(const core::string& key)
{
    NSUserDefaults::StandardUserDefaults().RemoveObjectForKey(EscapedPrefsKey(key).View());
}

bool PlayerPrefs::Sync()
{
    NSUserDefaults& defaults = NSUserDefaults::StandardUserDefaults();
    if (defaults.Synchronize())
        return true;
    const std::string message = "PlayerPrefs: the preferences could not be saved: " + defaults.LastError();
    ErrorString(message.c_str());
    return false;
}
