// XmlPrefsValue<T>: an object of class T (with a parameterless constructor) kept in the
// preferences store as XML text under a key. Construction reads the stored text; a missing key,
// an empty text or a text that does not read back as a T (logged once, naming the key) leaves a
// new T, which is saved at once so that the key always holds a readable document. Every write of
// Value saves. The text reaches the XML reader only through XmlUtil::TryFromXml. Main thread.
#pragma once

#include "Game/Prefs/PrefsUtil.h"
#include "Game/Util/XmlUtil.h"

namespace Brelloq
{
namespace XmlPrefsDetail
{
void LogUnreadable(mr::String key);
} // namespace XmlPrefsDetail

template <class T>
class XmlPrefsValue : public mr::Object
{
    MR_CLASS(XmlPrefsValue, mr::Object)
public:
    mr::Ref<T> value;
    mr::String key;

    void ctor(mr::String prefsKey)
    {
        Base::ctor();
        key = prefsKey;
        if (PrefsUtil::HasKey(key))
        {
            mr::String text = PrefsUtil::GetString(key, mr::String::Empty());
            if (text && text.get_Length() > 0)
            {
                mr::Ref<T> read;
                if (XmlUtil::TryFromXml<T>(text, read) && read)
                {
                    value = read;
                    return;
                }
                XmlPrefsDetail::LogUnreadable(key);
            }
        }
        // Saved as a new T, never as nothing: an empty document would read back as nothing again.
        value = mr::New<T>();
        Save();
    }

    mr::Ref<T> get_Value() { return value; }
    void set_Value(mr::Ref<T> newValue)
    {
        value = newValue;
        Save();
    }
    // Value becomes a new T (saved).
    void Reset() { set_Value(mr::New<T>()); }
    // The XML of value under key, the store saved at once.
    void Save() { PrefsUtil::SetString(key, XmlUtil::ToXml<T>(value), true); }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::XmlPrefsValue<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "XmlPrefsValue`1").GenericInstance({mr::ClassOf<T>()});
    MR_FIELD(c, value, mr::Private);
    MR_FIELD(c, key, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, Value);
    MR_METHOD(c, Reset, mr::Public);
    MR_METHOD(c, Save, mr::Public);
}
