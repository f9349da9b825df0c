/*
 * Reads and writes preferences through static helpers and through accessors built on small binding
 * objects. A typed setter stores its value and then passes the save flag to SaveIf. The Set of a
 * binding calls the static setter for its type, so an accessor and a direct call write in the same
 * way. The Create functions make one binding, wrap its Get and Set in delegates and return the
 * pair as a ValueAccessor.
 */
#include "Game/Prefs/PrefsUtil.h"

#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"

namespace Brelloq
{
using OndrelEngine::PlayerPrefs;

// Only keeps the arguments. Making a binding writes nothing, so the key stays absent from the
// store until the first Set.
void PrefsUtil::IntBinding::ctor(mr::String bindingKey, int32_t bindingDefault, bool saveNow)
{
    Base::ctor();
    key = bindingKey;
    defaultValue = bindingDefault;
    save = saveNow;
}
// The default goes along with every read and is never written back by it.
int32_t PrefsUtil::IntBinding::Get() { return PlayerPrefs::GetInt(key, defaultValue); }
// SetInt is found in the enclosing PrefsUtil, not in PlayerPrefs; that is the one that takes the
// save flag.
void PrefsUtil::IntBinding::Set(int32_t value) { SetInt(key, value, save); }

void PrefsUtil::FloatBinding::ctor(mr::String bindingKey, float bindingDefault, bool saveNow)
{
    Base::ctor();
    key = bindingKey;
    defaultValue = bindingDefault;
    save = saveNow;
}
float PrefsUtil::FloatBinding::Get() { return PlayerPrefs::GetFloat(key, defaultValue); }
void PrefsUtil::FloatBinding::Set(float value) { SetFloat(key, value, save); }

void PrefsUtil::StringBinding::ctor(mr::String bindingKey, mr::String bindingDefault, bool saveNow)
{
    Base::ctor();
    key = bindingKey;
    defaultValue = bindingDefault;
    save = saveNow;
}
mr::String PrefsUtil::StringBinding::Get() { return PlayerPrefs::GetString(key, defaultValue); }
void PrefsUtil::StringBinding::Set(mr::String value) { SetString(key, value, save); }

void PrefsUtil::BoolBinding::ctor(mr::String bindingKey, bool bindingDefault, bool saveNow)
{
    Base::ctor();
    key = bindingKey;
    defaultValue = bindingDefault;
    save = saveNow;
}
// Unlike the other three bindings, this one reads through PrefsUtil, because the value is kept as
// an int and has to be turned back into a bool.
bool PrefsUtil::BoolBinding::Get() { return GetBool(key, defaultValue); }
void PrefsUtil::BoolBinding::Set(bool value) { SetBool(key, value, save); }

// The value shares its key with the int helpers: after SetBool with true, an int preference on the
// same key reads 1.
void PrefsUtil::SetBool(mr::String key, bool value, bool save)
{
    PlayerPrefs::SetInt(key, ObjectUtil::BoolToInt(value));
    // The save has to follow the write, or the request would go out without the new value.
    SaveIf(save);
}

// Save names no key, so a run of writes can pass false and leave the request to the last one.
void PrefsUtil::SaveIf(bool save)
{
    if (save)
        PlayerPrefs::Save();
}

void PrefsUtil::SetInt(mr::String key, int32_t value, bool save)
{
    PlayerPrefs::SetInt(key, value);
    SaveIf(save);
}

void PrefsUtil::SetFloat(mr::String key, float value, bool save)
{
    PlayerPrefs::SetFloat(key, value);
    SaveIf(save);
}

// A null value is handed to the store as it is; nothing here replaces it with an empty text.
void PrefsUtil::SetString(mr::String key, mr::String value, bool save)
{
    PlayerPrefs::SetString(key, value);
    SaveIf(save);
}

// Tells an absent key from a stored value that happens to equal the default, which the getters
// cannot do.
bool PrefsUtil::HasKey(mr::String key)
{
    return PlayerPrefs::HasKey(key);
}

mr::String PrefsUtil::GetString(mr::String key, mr::String defaultValue)
{
    return PlayerPrefs::GetString(key, defaultValue);
}

// Two accessors on one key share the stored value but keep their own defaults. With defaults 1 and
// 5 and no stored value they read 1 and 5; after either sets 3, both read 3.
mr::Ref<ValueAccessor<int32_t>> PrefsUtil::CreateIntPreference(mr::String key, int32_t defaultValue, bool save)
{
    mr::Ref<IntBinding> binding = mr::New<IntBinding>(key, defaultValue, save);
    // Both delegates are bound to the same object, so the getter and the setter cannot differ in
    // key.
    return mr::New<ValueAccessor<int32_t>>(mr::New<System::Func<int32_t>>(mr::Bind<&IntBinding::Get>(binding)),
        mr::New<System::Action<int32_t>>(mr::Bind<&IntBinding::Set>(binding)));
}

mr::Ref<ValueAccessor<float>> PrefsUtil::CreateFloatPreference(mr::String key, float defaultValue, bool save)
{
    mr::Ref<FloatBinding> binding = mr::New<FloatBinding>(key, defaultValue, save);
    return mr::New<ValueAccessor<float>>(mr::New<System::Func<float>>(mr::Bind<&FloatBinding::Get>(binding)),
        mr::New<System::Action<float>>(mr::Bind<&FloatBinding::Set>(binding)));
}

mr::Ref<ValueAccessor<mr::String>> PrefsUtil::CreateStringPreference(mr::String key, mr::String defaultValue, bool save)
{
    mr::Ref<StringBinding> binding = mr::New<StringBinding>(key, defaultValue, save);
    return mr::New<ValueAccessor<mr::String>>(mr::New<System::Func<mr::String>>(mr::Bind<&StringBinding::Get>(binding)),
        mr::New<System::Action<mr::String>>(mr::Bind<&StringBinding::Set>(binding)));
}

// The accessor deals in bool while the store holds an int: setting false stores 0, and the next
// read compares 0 with 1 and gives false.
mr::Ref<ValueAccessor<bool>> PrefsUtil::CreateBoolPreference(mr::String key, bool defaultValue, bool save)
{
    mr::Ref<BoolBinding> binding = mr::New<BoolBinding>(key, defaultValue, save);
    return mr::New<ValueAccessor<bool>>(mr::New<System::Func<bool>>(mr::Bind<&BoolBinding::Get>(binding)),
        mr::New<System::Action<bool>>(mr::Bind<&BoolBinding::Set>(binding)));
}
} // namespace Brelloq

// One description serves the four bindings, so their field and method names must stay alike. The #
// operator turns the argument into the registered name, such as "IntBinding".
#define BRELLOQ_DESCRIBE_BINDING(Binding)                                                                    \
    MR_DESCRIBE(Brelloq::PrefsUtil::Binding, c)                                                              \
    {                                                                                                        \
        c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, #Binding).Sealed();                          \
        MR_FIELD(c, key, mr::Private);                                                                       \
        MR_FIELD(c, defaultValue, mr::Private);                                                              \
        MR_FIELD(c, save, mr::Private);                                                                      \
        MR_CTOR(c, ctor);                                                                                    \
        MR_METHOD(c, Get, mr::Public);                                                                       \
        MR_METHOD(c, Set, mr::Public);                                                                       \
    }
BRELLOQ_DESCRIBE_BINDING(IntBinding)
BRELLOQ_DESCRIBE_BINDING(FloatBinding)
BRELLOQ_DESCRIBE_BINDING(StringBinding)
BRELLOQ_DESCRIBE_BINDING(BoolBinding)
#undef BRELLOQ_DESCRIBE_BINDING

MR_DESCRIBE(Brelloq::PrefsUtil, c)
{
    using P = Brelloq::PrefsUtil;
    // Registers the four bindings as classes nested in PrefsUtil, matching their C++ scope.
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PrefsUtil")
        .Nested<P::IntBinding>()
        .Nested<P::FloatBinding>()
        .Nested<P::StringBinding>()
        .Nested<P::BoolBinding>();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, GetBool, mr::Public);
    MR_STATIC_METHOD(c, SetBool, mr::Public);
    MR_STATIC_METHOD(c, SaveIf, mr::Public);
    MR_STATIC_METHOD(c, SetInt, mr::Public);
    MR_STATIC_METHOD(c, SetFloat, mr::Public);
    MR_STATIC_METHOD(c, SetString, mr::Public);
    MR_STATIC_METHOD(c, HasKey, mr::Public);
    MR_STATIC_METHOD(c, GetString, mr::Public);
    MR_STATIC_METHOD(c, CreateIntPreference, mr::Public);
    MR_STATIC_METHOD(c, CreateFloatPreference, mr::Public);
    MR_STATIC_METHOD(c, CreateStringPreference, mr::Public);
    MR_STATIC_METHOD(c, CreateBoolPreference, mr::Public);
}
