// Base64Json: objects to and from base64 text of their engine JSON form (UTF-8). Neither form
// raises: failures are logged and give the empty text or a new default T. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/App/StringUtil.h"
#include "Managed/OndrelEngine/CoreModule/JsonUtility.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq
{
class Base64Json : public mr::Object
{
    MR_CLASS(Base64Json, mr::Object)
public:
    // JsonUtility.ToJson, then base64 of its UTF-8; a failure logs one error and gives "".
    static mr::String Encode(mr::Ref<mr::Object> value, bool prettyPrint);

    // The T in base64 JSON text (a missing text counts as empty). An empty decoded text gives a
    // new default T silently; a failure (bad base64, bad JSON) logs two errors (the failure,
    // then the text as received) and gives a new default T.
    template <class T>
    static mr::Ref<T> FromText(mr::String text)
    {
        try
        {
            mr::String json = StringUtil::FromBase64(text);
            if (json.get_Length() > 0)
                return OndrelEngine::JsonUtility::FromJson<T>(json);
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            LogFromTextFailure(mr::TypeOf<T>(), e.Get(), text);
        }
        return mr::New<T>();
    }

private:
    static void LogFromTextFailure(mr::Ref<System::Type> type, mr::Ref<System::Exception> failure, mr::String text);
};
} // namespace Brelloq
