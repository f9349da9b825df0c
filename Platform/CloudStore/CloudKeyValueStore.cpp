/*
 * Keeps one account's key-to-text pairs in a JSON file on disk and tells a registered sink when
 * they change from outside. One process-wide state holds the open document's path, this device's
 * copy of it and the sink. Nothing is cached: reads load the whole document, and edits load it,
 * change the map and write it back. Opening must come first, since reads, edits and synchronizing
 * fail while closed. Synchronizing compares the document with the device copy and reports what
 * differs; closing forgets both paths but keeps the sink.
 */
#include "Platform/CloudStore/CloudKeyValueStore.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace
{
struct CloudStoreState
{
    bool open = false;
    std::string path;
    // Set only by a successful SynchronizeDevice and cleared on close, so until then writes go to
    // the account's document alone.
    std::string devicePath; // this device's copy of the document as it last saw it ("" for none)
    CloudKeyValueStore::MessageSink sink = nullptr;
    std::string callbackObject;
};

CloudStoreState& CloudState()
{
    static CloudStoreState state;
    return state;
}

// The document as key -> text; an absent or unreadable document reads empty (with a message for
// the unreadable one, which is then kept beside it rather than overwritten).
std::map<std::string, std::string> ReadCloudDocument(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return values;
    std::stringstream contents;
    contents << in.rdbuf();
    const std::string text = contents.str();
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject())
    {
        std::fprintf(stderr, "Cloud key-value store: the document %s is unreadable; kept as %s.unreadable\n", path.c_str(), path.c_str());
        // The error_code overload keeps a failed copy from throwing; the caller gets an empty map
        // either way.
        std::error_code ignored;
        std::filesystem::copy_file(path, path + ".unreadable", std::filesystem::copy_options::overwrite_existing, ignored);
        return values;
    }
    const rapidjson::Value& object = document;
    // Members whose value is not a string are passed over. The explicit lengths keep text with
    // embedded zero characters whole.
    for (const auto& member : object.GetObject())
        if (member.value.IsString())
            values[std::string(member.name.GetString(), member.name.GetStringLength())] = std::string(member.value.GetString(), member.value.GetStringLength());
    return values;
}

// Written to a temporary file and renamed over the document, so a crash keeps the old one.
bool WriteCloudDocument(const std::map<std::string, std::string>& values, const std::string& path)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, text] : values)
    {
        writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
        writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    }
    writer.EndObject();
    // A temporary file of this process's own, so that devices sharing the folder never write
    // into one another's.
    const std::string temporary = path + ".tmp." + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(buffer.GetString(), static_cast<std::streamsize>(buffer.GetSize()));
        // Flushing before the test brings out write errors that would otherwise stay hidden in the
        // stream's buffer. The enclosing block then closes the file before it is renamed.
        out.flush();
        if (!out)
        {
            std::fprintf(stderr, "Cloud key-value store: cannot write %s\n", temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    // The temporary file sits beside the target, so the rename stays within one folder and
    // replaces the document in one step.
    std::filesystem::rename(temporary, path, error);
    if (error)
    {
        std::fprintf(stderr, "Cloud key-value store: cannot replace %s: %s\n", path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

std::map<std::string, std::string> ReadCloudDocument()
{
    return ReadCloudDocument(CloudState().path);
}

// The account's document, and this device's copy of it once the device has seen the change.
bool WriteCloudDocument(const std::map<std::string, std::string>& values)
{
    if (!WriteCloudDocument(values, CloudState().path))
        return false;
    // Refreshing the device copy keeps this device's own edits from being reported as outside
    // changes at the next synchronize. Its result is ignored: the account's document is already
    // written and decides success.
    if (!CloudState().devicePath.empty())
        WriteCloudDocument(values, CloudState().devicePath);
    return true;
}

void PostCloudChange(const std::string& message)
{
    if (CloudState().sink)
        CloudState().sink(CloudState().callbackObject.c_str(), "ExternalChange", message.c_str());
}
} // namespace

extern "C"
{
bool CloudKeyValueStoreOpen(const char* folder, const char* account)
{
    // Closing first means that a refused or failed open leaves the store closed, not still on the
    // previous account.
    CloudKeyValueStoreClose();
    // The account becomes a single file name, so separators and the dot names are refused. Folder
    // "cloud" with account "ann" gives cloud/ann.json.
    if (!folder || !account || !*account || std::strpbrk(account, "/\\") || std::strcmp(account, "..") == 0 || std::strcmp(account, ".") == 0)
    {
        std::fprintf(stderr, "Cloud key-value store: an account needs a folder and a plain name\n");
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::fprintf(stderr, "Cloud key-value store: cannot make %s: %s\n", folder, error.message().c_str());
        return false;
    }
    CloudState().path = (std::filesystem::path(folder) / (std::string(account) + ".json")).string();
    CloudState().open = true;
    return true;
}

void CloudKeyValueStoreClose()
{
    CloudState().open = false;
    CloudState().path.clear();
    CloudState().devicePath.clear();
}

bool CloudKeyValueStoreSetString(const char* key, const char* text)
{
    if (!CloudState().open || !key)
        return false;
    std::map<std::string, std::string> values = ReadCloudDocument();
    // Null text is stored as an empty string; the key is kept, not deleted.
    values[key] = text ? text : "";
    return WriteCloudDocument(values);
}

char* CloudKeyValueStoreGetString(const char* key)
{
    if (!CloudState().open || !key)
        return nullptr;
    const std::map<std::string, std::string> values = ReadCloudDocument();
    const auto found = values.find(key);
    // A missing key gives an allocated empty string, the same as a key stored empty. Null comes
    // back only for a closed store, a null key or failed allocation. The caller hands the result
    // to CloudKeyValueStoreFree.
    const std::string text = found == values.end() ? std::string() : found->second;
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

bool CloudKeyValueStoreDeleteString(const char* key)
{
    if (!CloudState().open || !key)
        return false;
    std::map<std::string, std::string> values = ReadCloudDocument();
    // Deleting an absent key counts as success and leaves the file untouched.
    if (values.erase(key) == 0)
        return true;
    return WriteCloudDocument(values);
}

void CloudKeyValueStoreFree(char* text)
{
    std::free(text);
}
}

namespace CloudKeyValueStore
{
void SetMessageSink(MessageSink sink, const char* callbackObjectName)
{
    CloudState().sink = sink;
    // The name is copied, so the caller's string need not outlive the call.
    CloudState().callbackObject = callbackObjectName ? callbackObjectName : "";
}

// Plays the part of a change arriving from elsewhere: merges the pairs into the document, then
// posts them. Reason 0 with gold=5 and level=2 posts "0|gold.5|level.2". An empty list writes
// nothing but still posts the bare reason. If a key repeats, the last text is stored while the
// message carries each pair.
bool ApplyRemoteChange(int reason, const std::vector<std::pair<std::string, std::string>>& changes)
{
    if (!CloudState().open)
        return false;
    std::map<std::string, std::string> values = ReadCloudDocument();
    std::string message = std::to_string(reason);
    for (const auto& [key, text] : changes)
    {
        values[key] = text;
        message += "|" + key + "." + text;
    }
    if (!changes.empty() && !WriteCloudDocument(values))
        return false;
    // Posted after the write, so a sink that reads the store finds the new values.
    PostCloudChange(message);
    return true;
}

bool SynchronizeDevice(const std::string& deviceCopyPath)
{
    if (!CloudState().open || deviceCopyPath.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(deviceCopyPath).parent_path(), error);
    if (error)
    {
        std::fprintf(stderr, "Cloud key-value store: cannot make the folder of %s: %s\n", deviceCopyPath.c_str(), error.message().c_str());
        return false;
    }
    // If the existence check itself fails, exists returns false and this counts as a first
    // synchronize.
    const bool firstSync = !std::filesystem::exists(deviceCopyPath, error);
    const std::map<std::string, std::string> seen = firstSync ? std::map<std::string, std::string>() : ReadCloudDocument(deviceCopyPath);
    const std::map<std::string, std::string> values = ReadCloudDocument();
    std::string message = std::to_string(firstSync ? kInitialSync : kServerChange);
    bool changed = false;
    // Only new or differing keys are reported. With a=1, b=2 seen and a=1, b=3, c=4 in the
    // document, the message is the kServerChange number followed by "|b.3|c.4". Keys found only in
    // the device copy add nothing.
    for (const auto& [key, text] : values)
    {
        const auto found = seen.find(key);
        if (found != seen.end() && found->second == text)
            continue;
        message += "|" + key + "." + text;
        changed = true;
    }
    // The copy is saved before anything is posted; if that fails, no message goes out and the next
    // call can find the same differences again.
    if (!WriteCloudDocument(values, deviceCopyPath))
        return false;
    CloudState().devicePath = deviceCopyPath;
    if (changed)
        PostCloudChange(message);
    return true;
}

std::string DocumentPath()
{
    return CloudState().open ? CloudState().path : std::string();
}
} // namespace CloudKeyValueStore
