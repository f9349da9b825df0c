/*
 * Builds and runs the graph of DSP units. Connect and Disconnect keep each link in the lists of
 * both its ends, and ProcessUnit pulls a block recursively through the inputs, at most once per
 * unit and block. The recursion relies on a graph without cycles, which addInput protects by
 * asking Feeds before it links. Public methods that change the graph hold the system's recursive
 * lock. Custom units are also kept in a doubly linked list starting at firstDSP.
 */
#include "Platform/AudioKit/AudioKitDSP.h"

#include <algorithm>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"

using namespace audiokit;

namespace
{
using Lock = std::unique_lock<std::recursive_mutex>;

// Keeps the order of the remaining links, so the indexes given to getInput and getOutput only
// close up over the gap.
void AudioKitEraseConnection(KitVector<ConnectionImpl*>& list, ConnectionImpl* connection)
{
    list.erase(std::remove(list.begin(), list.end(), connection), list.end());
}
} // namespace

namespace audiokit
{
// Does no checks of its own: callers must rule out cycles first. Linking the same pair twice gives
// two separate links, and the output then adds the signal twice. When memory runs out it returns
// null and neither list has changed.
ConnectionImpl* Connect(DSPImpl* input, DSPImpl* output, float mix)
{
    ConnectionImpl* connection = New<ConnectionImpl>(AUDIOKIT_MEMORY_NORMAL);
    if (!connection)
        return nullptr;
    connection->input = input;
    connection->output = output;
    connection->mix = mix;
    input->outputs.push_back(connection);
    output->inputs.push_back(connection);
    return connection;
}

// Takes the link out of both lists before freeing it, so no unit keeps a dangling entry. A
// connection pointer handed out earlier is dead after this.
void Disconnect(ConnectionImpl* connection)
{
    AudioKitEraseConnection(connection->input->outputs, connection);
    AudioKitEraseConnection(connection->output->inputs, connection);
    Delete(connection);
}

// Depth-first search along the outputs; a unit counts as feeding itself. Visited units are not
// marked, so the search ends only because the graph has no cycles.
bool Feeds(DSPImpl* from, DSPImpl* to)
{
    if (from == to)
        return true;
    for (ConnectionImpl* out : from->outputs)
        if (Feeds(out->output, to))
            return true;
    return false;
}

const float* ProcessUnit(SystemImpl* system, DSPImpl* unit)
{
    // A unit with several outputs is asked once for each of them. After the first time in a block
    // the stored result is returned, so its callback and its voices do not run twice.
    if (unit->processedBlock == system->blockSerial)
        return unit->result;
    unit->processedBlock = system->blockSerial;
    // Samples are interleaved: a block of 1024 frames on 2 channels takes 2048 floats.
    const size_t floats = size_t(system->blockLength) * system->outputChannels;
    float* mix = unit->mixBuffer;
    std::memset(mix, 0, floats * sizeof(float));
    // Set before the inactive test, so an inactive unit hands out the buffer just cleared. Its
    // inputs are not pulled through it.
    unit->result = mix;
    if (!unit->active)
        return mix;
    for (ConnectionImpl* in : unit->inputs)
    {
        const float* source = ProcessUnit(system, in->input);
        const float m = in->mix;
        // Tested after the input was processed, so a unit linked at mix 0 still runs its block and
        // keeps its state moving; only the adding is skipped.
        if (m == 0.0f)
            continue;
        for (size_t i = 0; i < floats; ++i)
            mix[i] += source[i] * m;
    }
    // The group's own voices join the same buffer as its inputs. Paused and virtual channels are
    // left out, as are those already rendered in this block.
    if (unit->kind == UnitKind::Group)
        for (ChannelImpl* c : unit->unitOf->channels)
            if (c->state == ChannelState::Playing && !c->paused && !c->isVirtual && !c->renderedThisBlock)
                PlayVoice(system, c, mix);
    if (unit->kind == UnitKind::Custom && !unit->bypass && unit->description.read)
    {
        // An output the callback leaves alone passes the input on.
        std::memcpy(unit->outBuffer, mix, floats * sizeof(float));
        unit->description.read(&unit->state, mix, unit->outBuffer, system->blockLength, system->outputChannels, system->outputChannels);
        // Switched only when the callback ran. With bypass on, or without a read callback, the
        // result stays the plain mix of the inputs.
        unit->result = unit->outBuffer;
    }
    return unit->result;
}

// Creates a unit with buffers for one block, sized from the current blockLength and
// outputChannels. ProcessUnit computes its length from the same two values, so they must not grow
// while units exist.
DSPImpl* SystemImpl::MakeUnit(UnitKind kind, const AudioKitDSPDescription* description)
{
    DSPImpl* unit = New<DSPImpl>(AUDIOKIT_MEMORY_NORMAL);
    if (!unit)
        return nullptr;
    unit->system = this;
    unit->kind = kind;
    if (description)
    {
        unit->description = *description;
        // The description comes from the caller and its name may fill the whole array; the forced
        // terminator keeps later copies within it.
        unit->description.name[sizeof(unit->description.name) - 1] = '\0';
        unit->userdata = description->userdata;
    }
    else
        CopyName(unit->description.name, sizeof(unit->description.name), kind == UnitKind::Root ? "Output" : "ChannelGroup");
    unit->state.instance = unit;
    const size_t floats = size_t(blockLength) * outputChannels;
    unit->mixBuffer = AllocateFloats(floats, AUDIOKIT_MEMORY_DSP_BUFFER);
    // Only custom units run a read callback, so only they need a second buffer.
    unit->outBuffer = kind == UnitKind::Custom ? AllocateFloats(floats, AUDIOKIT_MEMORY_DSP_BUFFER) : nullptr;
    // A missing buffer undoes the unit before it enters the system's list, so nothing can refer to
    // it yet.
    if (!unit->mixBuffer || (kind == UnitKind::Custom && !unit->outBuffer))
    {
        Free(unit->mixBuffer);
        Free(unit->outBuffer);
        Delete(unit);
        return nullptr;
    }
    // New custom units go to the front of the list. Root and group units are not listed, and
    // FreeUnit unlinks under the same condition.
    if (kind == UnitKind::Custom)
    {
        unit->nextInSystem = firstDSP;
        if (firstDSP)
            firstDSP->previousInSystem = unit;
        firstDSP = unit;
    }
    return unit;
}

// Cuts a unit off from channels, chain, links and list, and then frees it. Unlike remove() it does
// not join the neighbours, and it does not run the release callback; AudioKitDSP::release does
// both beforehand.
void SystemImpl::FreeUnit(DSPImpl* unit)
{
    if (!unit)
        return;
    // Channels playing the unit are stopped while its buffers and links still exist.
    StopChannelsOf(unit);
    if (unit->chainOf)
    {
        auto& chain = unit->chainOf->chain;
        chain.erase(std::remove(chain.begin(), chain.end(), unit), chain.end());
        unit->chainOf = nullptr;
    }
    while (!unit->inputs.empty())
        Disconnect(unit->inputs.back());
    while (!unit->outputs.empty())
        Disconnect(unit->outputs.back());
    if (unit->kind == UnitKind::Custom)
    {
        // A unit without a predecessor is the list's head if firstDSP points to it, and the head
        // then moves on to the next unit.
        if (unit->previousInSystem)
            unit->previousInSystem->nextInSystem = unit->nextInSystem;
        else if (firstDSP == unit)
            firstDSP = unit->nextInSystem;
        if (unit->nextInSystem)
            unit->nextInSystem->previousInSystem = unit->previousInSystem;
    }
    Free(unit->mixBuffer);
    Free(unit->outBuffer);
    Delete(unit);
}
} // namespace audiokit

// Brings u and a held lock into the calling method. The mutex is recursive, so release() can call
// remove(), which locks again.
#define AUDIOKIT_UNIT()       \
    DSPImpl& u = *Impl(this); \
    Lock lock(u.system->lock);

AudioKitResult AudioKitDSP::release()
{
    AUDIOKIT_UNIT();
    if (u.kind != UnitKind::Custom)
        return AUDIOKIT_ERR_DSP_OWNED;
    // Removing first joins the unit's inputs to its outputs, so the signal keeps flowing around
    // it. The release callback follows while the unit's state still exists, and the memory goes
    // last.
    remove();
    if (u.description.release)
        u.description.release(&u.state);
    u.system->FreeUnit(&u);
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::getSystemObject(AudioKitSystem** system)
{
    if (!system)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::addInput(AudioKitDSP* targetPublic, AudioKitDSPConnection** connection)
{
    AUDIOKIT_UNIT();
    if (connection)
        *connection = nullptr;
    if (!targetPublic)
        return AUDIOKIT_ERR_INVALID_PARAM;
    DSPImpl* target = Impl(targetPublic);
    if (target->system != u.system || target->kind == UnitKind::Root)
        return AUDIOKIT_ERR_INVALID_PARAM;
    // The new link would run from target to this unit, so it closes a loop exactly when this unit
    // already reaches target. Adding a unit to itself is caught as well.
    if (Feeds(&u, target))
        return AUDIOKIT_ERR_DSP_CYCLE;
    ConnectionImpl* link = Connect(target, &u, 1.0f);
    if (!link)
        return AUDIOKIT_ERR_MEMORY;
    if (connection)
        *connection = link;
    return AUDIOKIT_OK;
}

// Cuts links in both directions and parallel ones too; NOT_CONNECTED means there was none at all.
// Both loops run backwards because Disconnect shortens the list being walked.
AudioKitResult AudioKitDSP::disconnectFrom(AudioKitDSP* targetPublic)
{
    AUDIOKIT_UNIT();
    if (!targetPublic)
        return AUDIOKIT_ERR_INVALID_PARAM;
    DSPImpl* target = Impl(targetPublic);
    bool found = false;
    for (size_t i = u.inputs.size(); i-- > 0;)
        if (u.inputs[i]->input == target)
        {
            Disconnect(u.inputs[i]);
            found = true;
        }
    for (size_t i = u.outputs.size(); i-- > 0;)
        if (u.outputs[i]->output == target)
        {
            Disconnect(u.outputs[i]);
            found = true;
        }
    return found ? AUDIOKIT_OK : AUDIOKIT_ERR_DSP_NOT_CONNECTED;
}

// Leaves a gap: unlike remove(), the former inputs are not joined to the former outputs.
AudioKitResult AudioKitDSP::disconnectAll(bool inputs, bool outputs)
{
    AUDIOKIT_UNIT();
    while (inputs && !u.inputs.empty())
        Disconnect(u.inputs.back());
    while (outputs && !u.outputs.empty())
        Disconnect(u.outputs.back());
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::remove()
{
    AUDIOKIT_UNIT();
    // Group and root units hold the structure together and cannot be taken out.
    if (u.kind != UnitKind::Custom)
        return AUDIOKIT_ERR_DSP_OWNED;
    // Each input takes over each output, at that output's mix.
    for (ConnectionImpl* out : u.outputs)
        for (ConnectionImpl* in : u.inputs)
            if (!Feeds(out->output, in->input))
                Connect(in->input, out->output, out->mix);
    // The old links go only after the new ones exist, since they tell which units to join. With 2
    // inputs and 1 output, 2 direct links were made above. Those entered the neighbours' lists and
    // not this unit's, so the walk over its lists stayed valid.
    while (!u.inputs.empty())
        Disconnect(u.inputs.back());
    while (!u.outputs.empty())
        Disconnect(u.outputs.back());
    if (u.chainOf)
    {
        auto& chain = u.chainOf->chain;
        chain.erase(std::remove(chain.begin(), chain.end(), &u), chain.end());
        u.chainOf = nullptr;
    }
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::getNumInputs(int* numinputs)
{
    AUDIOKIT_UNIT();
    if (!numinputs)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *numinputs = static_cast<int>(u.inputs.size());
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::getNumOutputs(int* numoutputs)
{
    AUDIOKIT_UNIT();
    if (!numoutputs)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *numoutputs = static_cast<int>(u.outputs.size());
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::getInput(int index, AudioKitDSP** input, AudioKitDSPConnection** inputconnection)
{
    // Only the index can make this fail; either out pointer may be null when the caller wants just
    // the other.
    AUDIOKIT_UNIT();
    if (index < 0 || index >= static_cast<int>(u.inputs.size()))
        return AUDIOKIT_ERR_INVALID_PARAM;
    if (input)
        *input = u.inputs[index]->input;
    if (inputconnection)
        *inputconnection = u.inputs[index];
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::getOutput(int index, AudioKitDSP** output, AudioKitDSPConnection** outputconnection)
{
    AUDIOKIT_UNIT();
    if (index < 0 || index >= static_cast<int>(u.outputs.size()))
        return AUDIOKIT_ERR_INVALID_PARAM;
    if (output)
        *output = u.outputs[index]->output;
    if (outputconnection)
        *outputconnection = u.outputs[index];
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::setActive(bool active)
{
    AUDIOKIT_UNIT();
    // Takes effect at the next block that processes the unit: silence then replaces its output,
    // and what reaches the graph only through it is no longer pulled.
    u.active = active;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::getActive(bool* active)
{
    AUDIOKIT_UNIT();
    if (!active)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *active = u.active;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::setBypass(bool bypass)
{
    AUDIOKIT_UNIT();
    // A bypassed unit still mixes its inputs and passes them on; only its callback is skipped.
    u.bypass = bypass;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::getBypass(bool* bypass)
{
    AUDIOKIT_UNIT();
    if (!bypass)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *bypass = u.bypass;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::setParameter(int index, float value)
{
    AUDIOKIT_UNIT();
    if (index < 0 || index >= u.description.numparameters)
        return AUDIOKIT_ERR_INVALID_PARAM;
    // A unit without a parameter callback accepts any valid index and stores nothing.
    return u.description.setparameter ? u.description.setparameter(&u.state, index, value) : AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    AUDIOKIT_UNIT();
    if (index < 0 || index >= u.description.numparameters)
        return AUDIOKIT_ERR_INVALID_PARAM;
    // The declared default stands in when there is no getparameter callback, so paramdesc must
    // have numparameters entries.
    float v = u.description.paramdesc[index].defaultval;
    // The callback writes its text here rather than into the caller's buffer, so it can rely on 32
    // bytes even when valuestr is null or shorter. The copy below is limited to valuestrlen.
    char text[32] = {};
    AudioKitResult result = AUDIOKIT_OK;
    if (u.description.getparameter)
        result = u.description.getparameter(&u.state, index, &v, text);
    text[sizeof(text) - 1] = '\0';
    if (value)
        *value = v;
    if (valuestr && valuestrlen > 0)
        CopyName(valuestr, static_cast<size_t>(valuestrlen), text);
    return result;
}

AudioKitResult AudioKitDSP::getNumParameters(int* numparams)
{
    AUDIOKIT_UNIT();
    if (!numparams)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *numparams = u.description.numparameters;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::reset()
{
    AUDIOKIT_UNIT();
    return u.description.reset ? u.description.reset(&u.state) : AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    AUDIOKIT_UNIT();
    // No length is passed in, so name must have room for the description's full name array.
    if (name)
        CopyName(name, sizeof(u.description.name), u.description.name);
    if (version)
        *version = u.description.version;
    if (channels)
        *channels = u.description.channels;
    if (configwidth)
        *configwidth = 0;
    if (configheight)
        *configheight = 0;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::setUserData(void* userdata)
{
    Impl(this)->userdata = userdata;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSP::getUserData(void** userdata)
{
    if (!userdata)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userdata;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSPConnection::setMix(float volume)
{
    ConnectionImpl& c = *Impl(this);
    // A connection has no system pointer of its own, so the lock is reached through its input
    // unit; addInput links only units of one system.
    Lock lock(c.input->system->lock);
    // Refuses negative values and NaN; a mix above 1 amplifies and is allowed.
    if (!(volume >= 0.0f))
        return AUDIOKIT_ERR_INVALID_PARAM;
    c.mix = volume;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSPConnection::getMix(float* volume)
{
    if (!volume)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *volume = Impl(this)->mix;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSPConnection::getInput(AudioKitDSP** input)
{
    if (!input)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *input = Impl(this)->input;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSPConnection::getOutput(AudioKitDSP** output)
{
    if (!output)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *output = Impl(this)->output;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSPConnection::setUserData(void* userdata)
{
    Impl(this)->userdata = userdata;
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDSPConnection::getUserData(void** userdata)
{
    if (!userdata)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userdata;
    return AUDIOKIT_OK;
}
