// Fixture classes of "GameFixture.dll" for the service tests: a submission service whose
// submissions wait until the test answers them.
#pragma once

#include "Game/UI/SubmissionService.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace GameFixture
{
class ScriptedSubmission : public Brelloq::SubmissionService
{
    MR_CLASS(ScriptedSubmission, Brelloq::SubmissionService)
public:
    void ctor()
    {
        Base::ctor();
        submitted = mr::New<System::Collections::Generic::List<mr::String>>();
    }
    void Submit(mr::String text, mr::Ref<System::Action<mr::String>> done) override
    {
        submitted->Add(text);
        pending = done;
    }
    // Completes the waiting submission with the error ("" for success).
    void Answer(const char* error)
    {
        mr::Ref<System::Action<mr::String>> done = pending;
        pending = nullptr;
        done->Invoke(mr::String::FromUtf8(error));
    }
    mr::Ref<System::Collections::Generic::List<mr::String>> submitted;
    mr::Ref<System::Action<mr::String>> pending;
};
} // namespace GameFixture
