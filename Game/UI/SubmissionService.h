// SubmissionService: where the text input panel hands a submitted text: the validation (the
// trimmed text matched culture-invariantly against validationPattern), the character filter
// (removalPattern) and the submission, whose completion hears an empty error on success. The
// base queues the text in the analytics sender's pending collection and reports success; a
// scene or a test replaces Submit. keepFormLocked: no thanks dialog after a success. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class SubmissionService : public mr::Object
{
    MR_CLASS(SubmissionService, mr::Object)
public:
    static constexpr std::u16string_view kValidationPattern = u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$";
    static constexpr std::u16string_view kRemovalPattern = u"[^A-Za-z0-9@._+-]";

    mr::String validationPattern;
    mr::String removalPattern;
    bool keepFormLocked;

    void ctor();
    virtual void Submit(mr::String text, mr::Ref<System::Action<mr::String>> done);
    bool IsValid(mr::String text);
    // The text without the characters removalPattern matches ("" for null).
    mr::String Clean(mr::String text);
};
} // namespace Brelloq
