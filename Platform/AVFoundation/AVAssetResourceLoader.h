// The resource loader of the AVFoundation stand-in: an asset whose URL has a scheme the stand-in
// does not read itself asks its resource-loader delegate for the bytes. Each read of the movie
// reader becomes one loading request (a content-information request first, for the length and the
// byte-range support, then data requests of the ranges the demuxer wants) handed to the delegate on
// the reading thread, which stands for the delegate queue. A request the delegate answers false, or
// finishes with an error, fails the read.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSURL.h"

class AVAssetResourceLoadingContentInformationRequest : public NSObject
{
public:
    const char* ClassName() const override { return "AVAssetResourceLoadingContentInformationRequest"; }
    std::string contentType;
    int64_t contentLength = 0;
    bool byteRangeAccessSupported = false;
};

class AVAssetResourceLoadingDataRequest : public NSObject
{
public:
    AVAssetResourceLoadingDataRequest(int64_t offset, int64_t length) : m_Offset(offset), m_Length(length), m_Current(offset) {}
    const char* ClassName() const override { return "AVAssetResourceLoadingDataRequest"; }
    int64_t RequestedOffset() const { return m_Offset; }
    int64_t RequestedLength() const { return m_Length; }
    /// Where the next answered byte goes.
    int64_t CurrentOffset() const { return m_Current; }

private:
    friend class AVAssetResourceLoadingRequest;
    int64_t m_Offset;
    int64_t m_Length;
    int64_t m_Current;
};

class AVAssetResourceLoadingRequest : public NSObject
{
public:
    /// A request for the URL; either part may be null.
    AVAssetResourceLoadingRequest(NSRef<NSURL> url, bool wantsContentInformation, int64_t offset, int64_t length);
    const char* ClassName() const override { return "AVAssetResourceLoadingRequest"; }
    NSURL* URL() const { return m_URL.Get(); }
    /// The URL's text as written, scheme letters in their own case.
    const std::string& URLString() const { return m_URL->AbsoluteString(); }
    AVAssetResourceLoadingContentInformationRequest* ContentInformationRequest() const { return m_Information.Get(); }
    AVAssetResourceLoadingDataRequest* DataRequest() const { return m_Data.Get(); }

    /// Answers the next bytes of the data request (bytes beyond its length are dropped). The data
    /// is kept until the request is released.
    void RespondWithData(NSRef<NSData> data);
    void FinishLoading();
    void FinishLoadingWithError(NSError* error);
    bool IsFinished() const { return m_Finished.load(); }
    bool IsCancelled() const { return m_Cancelled.load(); }
    /// The reader no longer wants the bytes (tests stand in for the framework here).
    void Cancel() { m_Cancelled.store(true); }
    NSError* Error() const { return m_Error.Get(); }

    /// The answered bytes in order, and how many answers came.
    std::string ReceivedBytes() const;
    size_t ResponseCount() const;
    const std::vector<NSRef<NSData>>& Responses() const { return m_Responses; }

private:
    NSRef<NSURL> m_URL;
    NSRef<AVAssetResourceLoadingContentInformationRequest> m_Information;
    NSRef<AVAssetResourceLoadingDataRequest> m_Data;
    mutable std::mutex m_Mutex;
    std::vector<NSRef<NSData>> m_Responses;
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Cancelled{false};
    NSRef<NSError> m_Error;
};

class AVAssetResourceLoader;

class AVAssetResourceLoaderDelegate
{
public:
    virtual ~AVAssetResourceLoaderDelegate() = default;
    /// True when the delegate answers (or will have answered when it returns) the request.
    virtual bool ResourceLoaderShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader* loader, AVAssetResourceLoadingRequest* request) = 0;
    virtual void ResourceLoaderDidCancelLoadingRequest(AVAssetResourceLoader*, AVAssetResourceLoadingRequest*) {}
};

class AVAssetResourceLoader : public NSObject
{
public:
    const char* ClassName() const override { return "AVAssetResourceLoader"; }
    /// The delegate is not retained; null detaches it, waiting for a call into it under way. The
    /// queue is recorded only (the stand-in asks on the reading thread).
    void SetDelegate(AVAssetResourceLoaderDelegate* delegate, const char* queueLabel);
    AVAssetResourceLoaderDelegate* Delegate() const;
    const std::string& DelegateQueueLabel() const { return m_QueueLabel; }

    /// Asks the delegate; false without one or when it declines. Any thread; calls into the
    /// delegate run one at a time.
    bool Load(AVAssetResourceLoadingRequest* request);

private:
    mutable std::mutex m_Mutex;
    AVAssetResourceLoaderDelegate* m_Delegate = nullptr;
    std::string m_QueueLabel;
};
