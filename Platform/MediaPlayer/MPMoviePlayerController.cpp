/*
 * Works out a movie's facts from its URL and announces them afterwards through the notification
 * centre. PrepareToPlay classifies the URL, stores the result through SetMovieFacts, then hands a
 * block to the main run loop, so observers find the facts already stored when a notification
 * arrives.
 */
#include "Platform/MediaPlayer/MPMoviePlayerController.h"

#include <memory>

#include "Platform/AVFoundation/Y4MReader.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSRunLoop.h"

NSRef<MPMoviePlayerController> MPMoviePlayerController::InitWithContentURL(NSURL* url)
{
    if (url == nullptr)
        return nullptr;
    NSRef<MPMoviePlayerController> player = MakeNSRef<MPMoviePlayerController>();
    player->m_URL = NSRef<NSURL>(url);
    player->m_View = MakeNSRef<UIView>();
    player->m_Background = MakeNSRef<UIView>();
    player->m_View->AddSubview(player->m_Background.Get());
    return player;
}

void MPMoviePlayerController::SetMovieFacts(int64_t sourceType, int64_t mediaTypes, CGSize naturalSize)
{
    m_SourceType = sourceType;
    m_MediaTypes = mediaTypes;
    m_NaturalSize = naturalSize;
}

void MPMoviePlayerController::PrepareToPlay()
{
    if (m_Prepared)
        return;
    // Set before the movie is examined, so a failed read also counts as prepared and later calls
    // neither retry nor post again.
    m_Prepared = true;
    if (m_URL->IsFileURL())
    {
        auto bytes = std::make_shared<std::string>();
        Y4MMovie movie;
        std::string reason;
        // Open is tried only after a successful read of the file, capped at 1 GiB. A valid 640x480
        // movie yields the file type, the video mask and that size.
        if (ReadContentsOfFile(m_URL->FilePath(), *bytes, 1024ull * 1024ull * 1024ull) && movie.Open(bytes, reason))
            SetMovieFacts(MPMovieSourceTypeFile, MPMovieMediaTypeMaskVideo,
                CGSize{static_cast<double>(movie.Width()), static_cast<double>(movie.Height())});
        else
            SetMovieFacts(MPMovieSourceTypeUnknown, MPMovieMediaTypeMaskNone, CGSize());
    }
    else
    {
        const bool web = m_URL->Scheme() == "http" || m_URL->Scheme() == "https";
        SetMovieFacts(web ? MPMovieSourceTypeStreaming : MPMovieSourceTypeUnknown, web ? MPMovieMediaTypeMaskVideo : MPMovieMediaTypeMaskNone,
            CGSize());
    }
    // The block's copy of this reference keeps the player alive until the notifications are
    // posted.
    NSRef<MPMoviePlayerController> self(this);
    NSRunLoop::Main().PerformBlock([self] {
        NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
        center.PostNotification(MPMovieSourceTypeAvailableNotification, self.Get());
        center.PostNotification(MPMovieMediaTypesAvailableNotification, self.Get());
        // Tested when the block runs, so facts set in the meantime count. Both dimensions must be
        // positive: 640x0 posts no size notification, though the two above still go out.
        if (self->m_NaturalSize.width > 0.0 && self->m_NaturalSize.height > 0.0)
            center.PostNotification(MPMovieNaturalSizeAvailableNotification, self.Get());
    });
}
