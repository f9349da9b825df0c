/*
 * Keeps a tree of groups in step with the DSP graph: each group owns one unit, and joining a
 * parent links the group's head unit to the parent's unit. Channels enter and leave groups through
 * AttachChannel and DetachChannel, which carry the count of playing channels up to the root
 * through CountPlaying. Structural changes run under the system's recursive lock, so end callbacks
 * and nested calls on the same thread may come back in. Volume and mute are not written into the
 * graph's connections; GroupChainGain multiplies them along the parent chain when asked.
 */
#include "Platform/AudioKit/AudioKitChannelGroup.h"

#include <algorithm>
#include <cmath>

#include "Platform/AudioKit/AudioKitInternal.h"

using namespace audiokit;

namespace
{
using Lock = std::unique_lock<std::recursive_mutex>;

// Empties the group's own channel list first, then recurses into the child groups. The last entry
// is fetched again on each pass because ending a channel can run callbacks that change the list,
// which would break an iterator.
void AudioKitStopGroup(GroupImpl* group)
{
    while (!group->channels.empty())
    {
        // After the end is delivered, c is used for an address comparison first, and is touched
        // again only if it is still the last entry of the list.
        ChannelImpl* c = group->channels.back();
        if (c->state == ChannelState::Playing)
            group->system->EndChannel(c, true);
        else
            group->system->DeliverEnd(c);
        if (!group->channels.empty() && group->channels.back() == c)
            DetachChannel(c); // a callback that kept it alive: it leaves the group anyway
    }
    for (GroupImpl* child : group->children)
        AudioKitStopGroup(child);
}
} // namespace

namespace audiokit
{
// Keeps playingBelow equal to the number of playing channels in a group plus those in its
// descendants. The delta goes to the group itself and to each ancestor, so isPlaying needs one
// comparison instead of a walk down the tree.
void CountPlaying(GroupImpl* group, int delta)
{
    for (GroupImpl* g = group; g; g = g->parent)
        g->playingBelow += delta;
}

// Leaves a channel without a group unchanged. The count drops only for a channel in the Playing
// state, mirroring AttachChannel, so a state change while attached needs its own CountPlaying call
// or the totals drift.
void DetachChannel(ChannelImpl* channel)
{
    if (!channel->group)
        return;
    auto& list = channel->group->channels;
    list.erase(std::remove(list.begin(), list.end(), channel), list.end());
    if (channel->state == ChannelState::Playing)
        CountPlaying(channel->group, -1);
    // Cleared last, because the list removal and the count above still go through channel->group.
    channel->group = nullptr;
}

// Moves a channel by detaching it first, so it sits in at most one group's list and is counted
// once. A null group simply leaves it detached.
void AttachChannel(ChannelImpl* channel, GroupImpl* group)
{
    DetachChannel(channel);
    channel->group = group;
    if (!group)
        return;
    group->channels.push_back(channel);
    if (channel->state == ChannelState::Playing)
        CountPlaying(group, 1);
}

// Multiplies three factors from the group up to the root. Volumes 0.5 in the group and 0.8 in its
// parent give a gain of 0.4; a muted group anywhere on the way makes it 0, while the audibility
// and pitch factors ignore mute. A null group yields 1 for all three.
float GroupChainGain(const GroupImpl* group, float* audibilityFactor, float* pitch)
{
    float gain = 1.0f;
    *audibilityFactor = 1.0f;
    *pitch = 1.0f;
    for (const GroupImpl* g = group; g; g = g->parent)
    {
        gain *= g->mute ? 0.0f : g->volume;
        *audibilityFactor *= g->audibilityFactor.load(std::memory_order_relaxed);
        *pitch *= g->pitch.load(std::memory_order_relaxed);
    }
    return gain;
}

GroupImpl* SystemImpl::MakeGroup(const char* name, bool isMaster)
{
    GroupImpl* group = New<GroupImpl>(AUDIOKIT_MEMORY_NORMAL);
    if (!group)
        return nullptr;
    group->system = this;
    group->isMaster = isMaster;
    CopyName(group->name, sizeof(group->name), name);
    group->unit = MakeUnit(UnitKind::Group, nullptr);
    // A group cannot work without its unit, so a failed unit undoes the whole group and the caller
    // sees null.
    if (!group->unit)
    {
        Delete(group);
        return nullptr;
    }
    group->unit->unitOf = group;
    CopyName(group->unit->description.name, sizeof(group->unit->description.name), group->name);
    // The master stays out of the groups list; the erase at the end of FreeGroup then just finds
    // nothing for it.
    if (!isMaster)
        groups.push_back(group);
    return group;
}

// Hands channels and child groups to the master before the group goes away. The master itself has
// no heir, so what it holds is merely detached.
void SystemImpl::FreeGroup(GroupImpl* group)
{
    if (!group)
        return;
    GroupImpl* heir = group->isMaster ? nullptr : master;
    // AttachChannel takes the channel out of this list, which is what makes the loop end.
    while (!group->channels.empty())
        AttachChannel(group->channels.back(), heir);
    while (!group->children.empty())
    {
        GroupImpl* child = group->children.back();
        // addGroup removes the child from this group's list, relinks its head and moves its
        // playing count, so nothing more is needed on this path.
        if (heir)
            heir->addGroup(child);
        else
        {
            group->children.pop_back();
            child->parent = nullptr;
            group->playingBelow -= child->playingBelow;
        }
    }
    // Each remove() erases the unit from the chain and joins its neighbours. The added units
    // survive the group; only the group's own unit is freed below.
    while (!group->chain.empty())
        group->chain.back()->remove();
    if (group->parent)
    {
        // Takes whatever count the group still carries off its ancestors while the parent link is
        // intact.
        CountPlaying(group->parent, -group->playingBelow);
        auto& siblings = group->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    FreeUnit(group->unit);
    groups.erase(std::remove(groups.begin(), groups.end(), group), groups.end());
    Delete(group);
}
} // namespace audiokit

// Brings g and a held lock into the calling method; the lock lasts until that method returns. The
// mutex is recursive, so a method using this may call another that does too.
#define AUDIOKIT_GROUP()      \
    GroupImpl& g = *Impl(this); \
    Lock lock(g.system->lock);

AudioKitResult AudioKitChannelGroup::release()
{
    AUDIOKIT_GROUP();
    if (g.isMaster)
        return AUDIOKIT_ERR_BAD_STATE;
    // The lock belongs to the system, not to the group, so it can still be unlocked on return
    // after the group is deleted.
    g.system->FreeGroup(&g);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::getSystemObject(AudioKitSystem** system)
{
    if (!system)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::addGroup(AudioKitChannelGroup* groupPublic)
{
    AUDIOKIT_GROUP();
    if (!groupPublic)
        return AUDIOKIT_ERR_INVALID_PARAM;
    GroupImpl* child = Impl(groupPublic);
    if (child->isMaster || child->system != g.system)
        return AUDIOKIT_ERR_INVALID_PARAM;
    // The walk starts at this group itself, so adding a group to itself is refused like adding one
    // of its ancestors.
    for (const GroupImpl* up = &g; up; up = up->parent)
        if (up == child)
            return AUDIOKIT_ERR_DSP_CYCLE;
    // Returning early keeps a repeated call from linking the head twice, which would double the
    // child's signal.
    if (child->parent == &g)
        return AUDIOKIT_OK;
    DSPImpl* head = child->Head();
    if (GroupImpl* old = child->parent)
    {
        // The count leaves the old ancestors here and reaches the new ones below. Moving a child
        // with 2 playing channels between two groups under the master takes 2 from one and gives 2
        // to the other, and the master ends unchanged.
        CountPlaying(old, -child->playingBelow);
        old->children.erase(std::remove(old->children.begin(), old->children.end(), child), old->children.end());
        // Only links into the old parent's unit are cut; links the head has elsewhere stay. The
        // index runs backwards because Disconnect erases from this same list.
        for (size_t i = head->outputs.size(); i-- > 0;)
            if (head->outputs[i]->output == old->unit)
                Disconnect(head->outputs[i]);
    }
    Connect(head, g.unit, 1.0f);
    g.children.push_back(child);
    child->parent = &g;
    CountPlaying(&g, child->playingBelow);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::getParentGroup(AudioKitChannelGroup** group)
{
    AUDIOKIT_GROUP();
    if (!group)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *group = g.parent;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::getNumGroups(int* numgroups)
{
    AUDIOKIT_GROUP();
    if (!numgroups)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *numgroups = static_cast<int>(g.children.size());
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::getGroup(int index, AudioKitChannelGroup** group)
{
    AUDIOKIT_GROUP();
    if (!group || index < 0 || index >= static_cast<int>(g.children.size()))
        return AUDIOKIT_ERR_INVALID_PARAM;
    *group = g.children[index];
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::getNumChannels(int* numchannels)
{
    // Counts the channels attached directly to this group, not those of its child groups. An index
    // for getChannel holds only until the next attach or detach.
    AUDIOKIT_GROUP();
    if (!numchannels)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *numchannels = static_cast<int>(g.channels.size());
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::getChannel(int index, AudioKitChannel** channel)
{
    AUDIOKIT_GROUP();
    if (!channel || index < 0 || index >= static_cast<int>(g.channels.size()))
        return AUDIOKIT_ERR_INVALID_PARAM;
    *channel = g.channels[index];
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::getName(char* name, int namelen)
{
    if (!name || namelen <= 0)
        return AUDIOKIT_ERR_INVALID_PARAM;
    CopyName(name, static_cast<size_t>(namelen), Impl(this)->name);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::setVolume(float volume)
{
    AUDIOKIT_GROUP();
    // The negated comparison also refuses NaN, which would pass a plain test for volume below 0.
    if (!(volume >= 0.0f) || std::isinf(volume))
        return AUDIOKIT_ERR_INVALID_PARAM;
    g.volume = volume;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::getVolume(float* volume)
{
    AUDIOKIT_GROUP();
    if (!volume)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *volume = g.volume;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::setMute(bool mute)
{
    AUDIOKIT_GROUP();
    g.mute = mute;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::getMute(bool* mute)
{
    AUDIOKIT_GROUP();
    if (!mute)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *mute = g.mute;
    return AUDIOKIT_OK;
}

// Pitch and audibility are single values the mix reads once per block: they are set and read
// without the system lock, so a caller setting them every frame never waits for a block's mix.
AudioKitResult AudioKitChannelGroup::setPitch(float pitch)
{
    if (!(pitch >= 0.0f) || std::isinf(pitch))
        return AUDIOKIT_ERR_INVALID_PARAM;
    Impl(this)->pitch.store(pitch, std::memory_order_relaxed);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::getPitch(float* pitch)
{
    if (!pitch)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *pitch = Impl(this)->pitch.load(std::memory_order_relaxed);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::setAudibilityFactor(float factor)
{
    if (!(factor >= 0.0f))
        return AUDIOKIT_ERR_INVALID_PARAM;
    Impl(this)->audibilityFactor.store(factor, std::memory_order_relaxed);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::getAudibilityFactor(float* factor)
{
    if (!factor)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *factor = Impl(this)->audibilityFactor.load(std::memory_order_relaxed);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::isPlaying(bool* isplaying)
{
    // The count goes by channel state alone; the pause flag plays no part in it.
    AUDIOKIT_GROUP();
    if (!isplaying)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *isplaying = g.playingBelow > 0;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::stop()
{
    AUDIOKIT_GROUP();
    AudioKitStopGroup(&g);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::getDSPHead(AudioKitDSP** dsp)
{
    AUDIOKIT_GROUP();
    if (!dsp)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *dsp = g.Head();
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::addDSP(AudioKitDSP* dspPublic, AudioKitDSPConnection** connection)
{
    AUDIOKIT_GROUP();
    if (connection)
        *connection = nullptr;
    if (!dspPublic)
        return AUDIOKIT_ERR_INVALID_PARAM;
    DSPImpl* dsp = Impl(dspPublic);
    // Only custom units of the same system may join a chain; group and root units are refused.
    if (dsp->kind != UnitKind::Custom || dsp->system != g.system)
        return AUDIOKIT_ERR_DSP_OWNED;
    if (dsp->playedBy)
        return AUDIOKIT_ERR_BAD_STATE;
    dsp->remove(); // a unit lives in one place
    // Read after remove(), because dsp may itself have been this group's head until then.
    DSPImpl* head = g.Head();
    // Moves each outgoing link of the old head to dsp at the same mix. This has to happen before
    // the head is linked to dsp: that link would otherwise be among the outputs moved, and dsp
    // would end up feeding itself.
    while (!head->outputs.empty())
    {
        ConnectionImpl* out = head->outputs.back();
        Connect(dsp, out->output, out->mix);
        Disconnect(out);
    }
    ConnectionImpl* link = Connect(head, dsp, 1.0f);
    g.chain.push_back(dsp);
    // The back pointer lets remove() and FreeUnit find the chain to erase the unit from.
    dsp->chainOf = &g;
    if (connection)
        *connection = link;
    return link ? AUDIOKIT_OK : AUDIOKIT_ERR_MEMORY;
}

AudioKitResult AudioKitChannelGroup::setUserData(void* userdata)
{
    Impl(this)->userdata = userdata;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitChannelGroup::getUserData(void** userdata)
{
    if (!userdata)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userdata;
    return AUDIOKIT_OK;
}
