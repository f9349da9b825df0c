// InstallationId: an identifier of this installation kept in the preferences; made (a new GUID
// text) and saved the first time it is asked for. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class InstallationId : public mr::Object
{
    MR_CLASS(InstallationId, mr::Object)
public:
    static constexpr std::u16string_view kKey = u"installation.id";
    // The stored identifier; an empty one is replaced by a new GUID text, stored and saved.
    static mr::String Get();
};
} // namespace Brelloq
