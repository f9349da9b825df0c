/*
 * Checks the order and the set of callbacks that CallbackArray runs, including when callbacks
 * change or invoke the list they are called from. Each callback appends one letter to
 * g_CallbackOrder, so a whole pass reads as a string. Tests clear that string before invoking, and
 * set g_List first where a callback needs to reach the list.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/CallbackArray.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
std::string g_CallbackOrder;
void A() { g_CallbackOrder += 'a'; }
void B() { g_CallbackOrder += 'b'; }
void C() { g_CallbackOrder += 'c'; }
// The user data points to a single char, not to a terminated string.
void WithData(const void* userData) { g_CallbackOrder += *static_cast<const char*>(userData); }

CallbackArray* g_List = nullptr;
// Removes its own entry and an earlier one, so the entries still to run move down two places in
// mid-pass.
void RemovesItselfAndA()
{
    g_CallbackOrder += 'r';
    g_List->Unregister(&RemovesItselfAndA);
    g_List->Unregister(&A);
}
void RegistersC()
{
    g_CallbackOrder += 'R';
    g_List->Unregister(&RegistersC);
    g_List->Register(&C);
}
int g_NestingDepth = 0;
void InvokesTheListAgain()
{
    g_CallbackOrder += 'n';
    // The depth is raised before the test, so the first two calls invoke again and the third
    // doesn't.
    if (++g_NestingDepth < 3)
        g_List->Invoke();
}
} // namespace

TEST(CallbackArray, UserDataOnlyWhenFlagged)
{
    CallbackArray list;
    static const char x = 'x';
    // User data given with a plain callback is not flagged: the flag follows the kind of function,
    // not the pointer.
    list.Register(&A, nullptr, &x);
    list.Register(nullptr, &WithData, &x);
    EXPECT_EQ(list.GetEntry(0).hasUserData, 0);
    EXPECT_EQ(list.GetEntry(1).hasUserData, 1);
    g_CallbackOrder.clear();
    list.Invoke();
    EXPECT_EQ(g_CallbackOrder, "ax");
}

TEST(CallbackArray, UnregisterKeepsOrderAndMatchesUserData)
{
    CallbackArray list;
    static const char one = '1', two = '2';
    list.Register(&A);
    list.Register(&WithData, &one);
    list.Register(&B);
    list.Unregister(&WithData, &two); // right function, other user data: no change
    EXPECT_EQ(list.GetNumRegistered(), 3u);
    list.Unregister(&WithData, &one);
    g_CallbackOrder.clear();
    list.Invoke();
    EXPECT_EQ(g_CallbackOrder, "ab");
}

TEST(CallbackArray, ChangesDuringInvokeSkipNobody)
{
    CallbackArray list;
    g_List = &list;
    list.Register(&A);
    list.Register(&RemovesItselfAndA);
    list.Register(&B);
    list.Register(&RegistersC);
    g_CallbackOrder.clear();
    list.Invoke();
    // After 'r' drops two entries, B still runs. 'R' then removes itself and adds C, which runs in
    // the same pass.
    EXPECT_EQ(g_CallbackOrder, "arbRc");
    g_CallbackOrder.clear();
    list.Invoke();
    EXPECT_EQ(g_CallbackOrder, "bc");
}

// A callback that invokes its own list: each nested pass runs every entry once, and the outer
// pass goes on after it and ends.
TEST(CallbackArray, NestedInvokeEndsEveryPass)
{
    CallbackArray list;
    g_List = &list;
    g_CallbackOrder.clear();
    g_NestingDepth = 0;
    list.Register(&InvokesTheListAgain);
    list.Register(&B);
    list.Invoke();
    // Three nested calls give "nnn"; then each pass, from the innermost outwards, goes on to B.
    EXPECT_EQ(g_CallbackOrder, "nnnbbb");
    g_List = nullptr;
}

TEST(CallbackArray, SixtySixthRegistrationIsRefused)
{
    ConsoleCapture capture;
    CallbackArray list;
    for (uint32_t i = 0; i < kMaxCallback; ++i)
        EXPECT_TRUE(list.Register(&A));
    EXPECT_FALSE(list.Register(&B));
    EXPECT_EQ(list.GetNumRegistered(), 65u);
    EXPECT_NE(capture.console.find("Callback registration failed. Increase kMaxCallback."), std::string::npos);
    g_CallbackOrder.clear();
    list.Invoke();
    // The refused B left no entry behind, so only the 65 accepted ones run.
    EXPECT_EQ(g_CallbackOrder, std::string(65, 'a'));
}
