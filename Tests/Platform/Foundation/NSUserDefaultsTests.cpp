/*
 * Checks the preferences store from typed values in memory to the property list on disk. Most
 * tests set values, call Synchronize and open a second store on the same path, since only that
 * shows what the file really holds. Others start from damaged or oversized files, or use a hook
 * called at stages of the save to kill or pause a child process. The hook and its settings are
 * process-wide, so they are set in the child after the fork and leave the parent's saves alone.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Tests/Platform/Foundation/NSLogCapture.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

namespace
{
// A date the XML form cannot hold once made every later save fail for the rest of the run.
TEST(NSUserDefaults, ADateOutsideTheXmlYearsDoesNotStopLaterSaves)
{
    TemporaryFolder folder;
    const std::string path = folder / "Library/Preferences/app.plist";
    NSLogCapture log;
    NSUserDefaults defaults(path);
    // Setting the value succeeds although it cannot be kept exactly: it reads back below as
    // 253402300799, not 1e300.
    EXPECT_TRUE(defaults.SetObject("far", PropertyListValue::Date(1e300)));
    EXPECT_TRUE(defaults.Synchronize()) << defaults.LastError();
    EXPECT_TRUE(defaults.SetInteger("later", 7));
    // The far date is still in the store at this second save, so it must be writable each time and
    // not just the first.
    EXPECT_TRUE(defaults.Synchronize()) << defaults.LastError();
    NSUserDefaults reread(path);
    EXPECT_EQ(reread.ObjectForKey("later").GetInteger(), 7);
    EXPECT_EQ(reread.ObjectForKey("far").GetDate(), 253402300799.0);
}

TEST(NSUserDefaults, TypedValuesSurviveARestart)
{
    TemporaryFolder folder;
    const std::string path = folder / "Library/Preferences/app.plist";
    {
        // This store is gone before the next one opens the path, so the values checked below come
        // from the file.
        NSUserDefaults defaults(path);
        // Too large for 32 bits, so a narrowing anywhere on the way to the file and back would
        // show.
        EXPECT_TRUE(defaults.SetInteger("int", -5000000000ll));
        // 0.25 is exact in binary, so it compares equal after widening to double. The double 0.1
        // is not, and needs its full precision kept in the file.
        EXPECT_TRUE(defaults.SetFloat("float", 0.25f));
        EXPECT_TRUE(defaults.SetDouble("double", 0.1));
        EXPECT_TRUE(defaults.SetBool("bool", true));
        EXPECT_TRUE(defaults.SetObject("string", PropertyListValue::String("caf\xC3\xA9")));
        EXPECT_TRUE(defaults.SetObject("array", PropertyListValue::MakeArray({PropertyListValue::Integer(1)})));
        EXPECT_TRUE(defaults.SetObject("dict", PropertyListValue::MakeDictionary({{"k", PropertyListValue::Bool(false)}})));
        // Registered values answer lookups in this store only. They are absent from the file, so
        // the store opened later does not have the key.
        defaults.RegisterDefaults({{"AppleLanguages", PropertyListValue::MakeArray({PropertyListValue::String("fr")})}});
        EXPECT_TRUE(defaults.HasValue("AppleLanguages"));
        EXPECT_TRUE(defaults.Synchronize()) << defaults.LastError();
    }
    EXPECT_EQ(folder.Read("Library/Preferences/app.plist").find("AppleLanguages"), std::string::npos) << "registered values are never written";

    NSUserDefaults reread(path);
    EXPECT_EQ(reread.LoadReport(), "");
    NSUserDefaults::Number number;
    const struct
    {
        const char* key;
        char type;
        double value;
    } rows[] = {{"int", 'q', -5000000000.0}, {"float", 'd', 0.25}, {"double", 'd', 0.1}, {"bool", 'c', 1.0}};
    // The type code follows what the file can tell apart: integers give 'q', both float and double
    // give 'd', and booleans stay 'c' instead of turning into integers.
    for (const auto& row : rows)
    {
        ASSERT_TRUE(reread.GetNumber(row.key, number)) << row.key;
        EXPECT_EQ(number.objCType, row.type) << row.key;
        EXPECT_EQ(number.real, row.value) << row.key;
    }
    EXPECT_EQ(reread.ObjectForKey("int").GetInteger(), -5000000000ll);
    std::string text;
    EXPECT_TRUE(reread.GetString("string", text));
    EXPECT_EQ(text, "caf\xC3\xA9");
    // The typed getters do not convert: a string is not offered as a number, nor a number as a
    // string.
    EXPECT_FALSE(reread.GetNumber("string", number));
    EXPECT_FALSE(reread.GetString("int", text));
    EXPECT_EQ(reread.ObjectForKey("dict").Find("k")->GetBool(), false);
    EXPECT_FALSE(reread.HasValue("AppleLanguages"));

    reread.RemoveObjectForKey("int");
    reread.RemoveObjectForKey("never there");
    EXPECT_FALSE(reread.HasValue("int"));
}

TEST(NSUserDefaults, RefusesWhatTheFileCannotHold)
{
    TemporaryFolder folder;
    NSUserDefaults defaults(folder / "p.plist");
    // A NUL inside the text, a control character and a byte that is not UTF-8; XML 1.0 can hold
    // none of them. The first needs its length, since a plain literal would end at the NUL.
    const std::string bad[] = {std::string("a\0b", 3), "bell\x07", "\xFF"};
    for (const std::string& text : bad)
    {
        // The same text is refused as a key, as a value and as an element of an array, so the
        // check has to look inside containers.
        EXPECT_FALSE(defaults.SetInteger(text, 1));
        EXPECT_FALSE(defaults.SetObject("ok", PropertyListValue::String(text)));
        EXPECT_FALSE(defaults.SetObject("ok", PropertyListValue::MakeArray({PropertyListValue::String(text)})));
        EXPECT_FALSE(defaults.HasValue(text));
    }
    // A default-constructed value is refused as well, and "ok" must still be missing after every
    // refused attempt.
    EXPECT_FALSE(defaults.SetObject("ok", PropertyListValue()));
    EXPECT_FALSE(defaults.HasValue("ok"));
    // Tab, carriage return and line feed are the control characters XML 1.0 allows. XML parsers
    // turn a literal "\r\n" into "\n", so the equal text below shows that the carriage return was
    // kept through the file.
    EXPECT_TRUE(defaults.SetObject("tab", PropertyListValue::String("a\tb\r\n")));
    EXPECT_TRUE(defaults.Synchronize());
    EXPECT_EQ(NSUserDefaults(folder / "p.plist").ObjectForKey("tab").GetString(), "a\tb\r\n");
}

TEST(NSUserDefaults, ACorruptFileIsMovedAsideOnce)
{
    TemporaryFolder folder;
    // Each row fails at a different point: XML that ends too early, a well-formed list whose root
    // is an array, and a binary header followed by bytes that make no valid list.
    const struct
    {
        const char* what;
        std::string contents;
        const char* reason;
    } rows[] = {
        {"garbage", "<plist><dict><key>a</key>", "line 1:"},
        {"array", "<plist><array/></plist>", "not a dictionary"},
        {"binary garbage", std::string("bplist00\x01\x02", 10), "offset"},
    };
    int n = 0;
    for (const auto& row : rows)
    {
        // The files moved aside stay in the folder, so the suffix goes up with each row:
        // corrupt-1, corrupt-2, corrupt-3.
        ++n;
        folder.Write("p.plist", row.contents);
        NSLogCapture log;
        NSUserDefaults defaults(folder / "p.plist");
        EXPECT_FALSE(defaults.HasValue("a")) << row.what;
        EXPECT_NE(defaults.LoadReport().find(row.reason), std::string::npos) << defaults.LoadReport();
        ASSERT_EQ(NSLogCapture::Lines().size(), 1u) << row.what;
        // The store logs the same text it keeps as its report, and logs it once.
        EXPECT_EQ(NSLogCapture::Lines()[0], defaults.LoadReport());
        EXPECT_FALSE(folder.Exists("p.plist")) << row.what;
        EXPECT_EQ(folder.Read("p.plist.corrupt-" + std::to_string(n)), row.contents) << row.what;
        // After the move the store is empty but usable, and its next save creates p.plist afresh.
        EXPECT_TRUE(defaults.SetInteger("a", 1));
        EXPECT_TRUE(defaults.Synchronize());
        EXPECT_EQ(NSUserDefaults(folder / "p.plist").ObjectForKey("a").GetInteger(), 1);
        std::filesystem::remove(folder / "p.plist");
    }

    // Too large: refused by its size before it is read.
    folder.Write("big.plist", "");
    // Extends the empty file to one byte over the limit without writing any data.
    std::filesystem::resize_file(folder / "big.plist", kMaxUserDefaultsFileSize + 1);
    NSLogCapture log;
    NSUserDefaults big(folder / "big.plist");
    EXPECT_NE(big.LoadReport().find("larger than 64 MiB"), std::string::npos) << big.LoadReport();
    EXPECT_TRUE(folder.Exists("big.plist.corrupt-1"));
}

TEST(NSUserDefaults, SavingWritesOnlyChanges)
{
    TemporaryFolder folder;
    NSUserDefaults defaults(folder / "deep/er/p.plist");
    // Saving an unchanged store is a success, not an error, and does not even create the folders.
    EXPECT_TRUE(defaults.Synchronize());
    EXPECT_FALSE(folder.Exists("deep")) << "nothing changed, nothing written";
    EXPECT_TRUE(defaults.SetBool("b", false));
    EXPECT_TRUE(defaults.Synchronize());
    EXPECT_TRUE(folder.Exists("deep/er/p.plist"));
    // The temporary file carries the process id in its name and must be gone once the save has
    // renamed it.
    EXPECT_FALSE(folder.Exists("deep/er/p.plist.tmp." + std::to_string(getpid())));

    // A folder in the way of the file: the save fails with a reason and the store keeps its values.
    folder.Write("blocked", "file");
    // "blocked" is an ordinary file, so the folder that p.plist needs cannot be made there.
    // Opening the store and setting values still work; the trouble shows at the save.
    NSUserDefaults blocked(folder / "blocked/p.plist");
    EXPECT_TRUE(blocked.SetInteger("x", 1));
    EXPECT_FALSE(blocked.Synchronize());
    EXPECT_NE(blocked.LastError().find("blocked"), std::string::npos) << blocked.LastError();
    EXPECT_TRUE(blocked.HasValue("x"));
}

// A child process saves a new store over an old file and is killed at one point of the save;
// the file left behind must be the old one or the new one, whole.
NSUserDefaults::SaveStage g_KillStage;
// SIGKILL cannot be caught, so no destructor or handler runs and the disk is left exactly as it
// was at that stage.
void KillAtStage(NSUserDefaults::SaveStage stage)
{
    if (stage == g_KillStage)
        raise(SIGKILL);
}

TEST(NSUserDefaults, AKilledSaveLeavesTheOldOrTheNewFileWhole)
{
    using Stage = NSUserDefaults::SaveStage;
    // Until the rename the path still names the old file, so just the last stage expects the new
    // values.
    const struct
    {
        Stage stage;
        bool expectNew;
    } rows[] = {{Stage::kBeforeWrite, false}, {Stage::kMidWrite, false}, {Stage::kBeforeRename, false}, {Stage::kAfterRename, true}};
    for (const auto& row : rows)
    {
        TemporaryFolder folder;
        const std::string path = folder / "p.plist";
        {
            NSUserDefaults old(path);
            for (int i = 0; i < 2000; ++i)
                old.SetInteger("old" + std::to_string(i), i);
            ASSERT_TRUE(old.Synchronize());
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // Set after the fork, so the parent's own saves further down run without the hook.
            g_KillStage = row.stage;
            NSUserDefaults::SetSaveStageHook(&KillAtStage);
            // Loads the old file first, so the new file holds both sets of keys. That is why
            // "old1999" is expected at every stage.
            NSUserDefaults fresh(path);
            for (int i = 0; i < 2000; ++i)
                fresh.SetObject("new" + std::to_string(i), PropertyListValue::String(std::string(100, 'x')));
            fresh.Synchronize();
            // Reached only if the hook did not fire. The child then ends normally and the parent's
            // check for SIGKILL fails. _exit also keeps the child from running the test program's
            // exit handlers.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "stage " << int(row.stage);

        NSUserDefaults after(path);
        // An empty report means the file was read without complaint, so it was not cut off. The
        // first and last new keys must then be both present or both absent.
        EXPECT_EQ(after.LoadReport(), "") << "stage " << int(row.stage);
        EXPECT_EQ(after.HasValue("old1999"), true) << "the new store keeps the old values too";
        EXPECT_EQ(after.HasValue("new1999"), row.expectNew) << "stage " << int(row.stage);
        EXPECT_EQ(after.HasValue("new0"), row.expectNew) << "stage " << int(row.stage);

        // A left-over temporary file does not stop the next save.
        EXPECT_TRUE(after.SetInteger("later", 1));
        EXPECT_TRUE(after.Synchronize());
        EXPECT_TRUE(NSUserDefaults(path).HasValue("later"));
    }
}

// Two processes save one store's file at once: a child stops right before its rename while this
// process saves the same file whole; the child's save then completes too and its store is what
// the file holds, whole (a temporary file shared by both lost the child's rename).
NSUserDefaults::SaveStage g_PauseStage;
int g_PauseSignal = -1, g_PauseResume = -1;
// Stops the save at the chosen stage: one byte tells the parent that the stage is reached, then
// the read blocks until the parent answers. Exit code 3 marks a pipe failure, apart from the 0 and
// 1 that report the save itself.
void PauseAtStage(NSUserDefaults::SaveStage stage)
{
    if (stage != g_PauseStage)
        return;
    char byte = 'r';
    if (write(g_PauseSignal, &byte, 1) != 1 || read(g_PauseResume, &byte, 1) != 1)
        _exit(3);
}

TEST(NSUserDefaults, TwoProcessesSavingOneFileBothSucceedAndTheLastIsWhole)
{
    TemporaryFolder folder;
    const std::string path = folder / "p.plist";
    // One pipe for each direction, both made before the fork so that the two processes share them.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Right before the rename the child's temporary file is in place, and the parent's save
        // runs in this gap.
        g_PauseStage = NSUserDefaults::SaveStage::kBeforeRename;
        g_PauseSignal = toParent[1];
        g_PauseResume = toChild[0];
        NSUserDefaults::SetSaveStageHook(&PauseAtStage);
        NSUserDefaults mine(path);
        for (int i = 0; i < 500; ++i)
            mine.SetInteger("child" + std::to_string(i), i);
        _exit(mine.Synchronize() ? 0 : 1);
    }
    char byte = 0;
    // Waits until the child stands at its rename; from here until the byte sent below, it does
    // nothing.
    ASSERT_EQ(read(toParent[0], &byte, 1), 1);
    {
        NSUserDefaults mine(path);
        EXPECT_TRUE(mine.SetInteger("parent", 1));
        // A whole save, rename included, to the same path while the child's temporary file exists.
        // It must neither fail nor take that file away.
        EXPECT_TRUE(mine.Synchronize()) << mine.LastError();
    }
    // Lets the child rename now, after the parent's save has finished, so the child's file is the
    // last one in place.
    ASSERT_EQ(write(toChild[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Code 0 means the child's Synchronize returned true; a rename that found its temporary file
    // gone would show here as 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's save failed";
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        close(fd);
    NSUserDefaults after(path);
    EXPECT_EQ(after.LoadReport(), "");
    // The first and last of the child's 500 keys stand for its whole store.
    EXPECT_TRUE(after.HasValue("child0"));
    EXPECT_TRUE(after.HasValue("child499"));
}
} // namespace
