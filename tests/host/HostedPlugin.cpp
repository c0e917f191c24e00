/*
 * Wraps a JUCE-hosted VST3 instance for tests that play the host. load takes the first description
 * found in the bundle, creates the instance and prepares it. The object then owns the instance and
 * any open editor, and tears them down in that order. Most calls go through JUCE's
 * AudioPluginInstance. Raw queries reach the underlying IComponent through the extensions visitor,
 * and obtain further interfaces with Queried, which releases each one on scope exit. Component
 * state travels inside the host state as base64 text under an XML element.
 */
#include "HostedPlugin.h"

#include "Vst3Interfaces.h"

using namespace Steinberg;

namespace
{
// Root and child tags of the XML wrapper that componentState reads and loadComponentState writes.
const char* const stateTag = "VST3PluginState";
const char* const componentStateTag = "IComponent";

// Converts a fixed UTF-16 name field to a UTF-8 std::string, stopping at its first zero unit.
std::string text(const Vst::String128& field)
{
    return juce::String(
               juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(field)))
        .toStdString();
}

// Holds one reference obtained by queryInterface and releases it on destruction. Copying is
// deleted so the reference is released once. A null object or a failed query leaves pointer null,
// which operator bool reports as false.
template <typename Interface> struct Queried
{
    explicit Queried(FUnknown* object)
    {
        void* result = nullptr;

        if (object != nullptr && object->queryInterface(Interface::iid, &result) == kResultOk)
            pointer = static_cast<Interface*>(result);
    }

    ~Queried()
    {
        if (pointer != nullptr)
            pointer->release();
    }

    Queried(const Queried&) = delete;
    Queried& operator=(const Queried&) = delete;

    Interface* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }

    Interface* pointer = nullptr;
};

// No reference is added to the returned pointer, so callers use it without releasing it and only
// while the instance lives.
Vst::IComponent* rawComponent(const juce::AudioPluginInstance& instance)
{
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }

        Vst::IComponent* component = nullptr;
    };

    ComponentFinder finder;
    instance.getExtensions(finder);
    jassert(finder.component != nullptr);
    return finder.component;
}

Vst::MediaType toVst(HostedPlugin::Media media)
{
    return media == HostedPlugin::Media::audio ? Vst::kAudio : Vst::kEvent;
}

Vst::BusDirection toVst(HostedPlugin::Direction direction)
{
    return direction == HostedPlugin::Direction::input ? Vst::kInput : Vst::kOutput;
}
} // namespace

std::unique_ptr<HostedPlugin> HostedPlugin::load(const juce::File& bundle, double sampleRate, int blockSize,
                                                 juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    // On failure JUCE fills in error, and null is returned.
    auto instance = format.createInstanceFromDescription(*types[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        return nullptr;

    std::unique_ptr<HostedPlugin> hosted(new HostedPlugin(std::move(instance), *types[0]));
    // Records the rate and block size that setLayout and processInBlocks reuse later.
    hosted->prepare(sampleRate, blockSize);
    return hosted;
}

HostedPlugin::HostedPlugin(std::unique_ptr<juce::AudioPluginInstance> instance,
                           const juce::PluginDescription& description)
    : pluginDescription(description)
    , plugin(std::move(instance))
{
}

HostedPlugin::~HostedPlugin()
{
    // The editor goes first, while the instance it views still exists.
    closeEditor();
    plugin->releaseResources();
    plugin.reset();
}

void HostedPlugin::prepare(double sampleRate, int blockSize)
{
    currentSampleRate = sampleRate;
    currentBlockSize = blockSize;
    plugin->prepareToPlay(sampleRate, blockSize);
}

bool HostedPlugin::setLayout(const juce::AudioProcessor::BusesLayout& layout)
{
    // VST3 only lets a host change the arrangement of an inactive component.
    plugin->releaseResources();
    // prepare runs whether or not the layout was taken, so the plug-in is always active again with
    // the last rate and block size.
    const auto accepted = plugin->setBusesLayout(layout);
    prepare(currentSampleRate, currentBlockSize);
    return accepted;
}

void HostedPlugin::process(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    plugin->processBlock(buffer, midi);
}

void HostedPlugin::processInBlocks(juce::AudioBuffer<float>& signal, const juce::MidiBuffer& midi,
                                   const BlockLengths& lengths,
                                   const std::function<void(int start, int length)>& beforeBlock)
{
    juce::MidiBuffer blockMidi;

    for (int start = 0; start < signal.getNumSamples();)
    {
        const auto remaining = signal.getNumSamples() - start;
        // lengths must return between 1 and remaining. By default, block size 256 over 1000
        // samples gives 256, 256, 256 and 232.
        const auto length = lengths ? lengths(remaining) : juce::jmin(currentBlockSize, remaining);

        if (beforeBlock)
            beforeBlock(start, length);

        // The block points into the signal's own channels at start, so processing writes in place.
        juce::AudioBuffer<float> block(signal.getArrayOfWritePointers(), signal.getNumChannels(), start,
                                       length);
        blockMidi.clear();
        // Copies the events in [start, start + length) and shifts them to block positions; an
        // event at 600 in a block starting at 512 lands at 88.
        blockMidi.addEvents(midi, start, length, -start);
        process(block, blockMidi);
        start += length;
    }
}

bool HostedPlugin::setProcessing(bool processing)
{
    Queried<Vst::IAudioProcessor> processor(rawComponent(*plugin));
    // False when there is no IAudioProcessor or the plug-in refuses.
    return processor && processor->setProcessing(processing ? 1 : 0) == kResultOk;
}

juce::AudioProcessorParameter* HostedPlugin::parameter(const juce::String& title) const
{
    // The first parameter whose name, up to 1024 characters, equals the title wins.
    for (auto* candidate : plugin->getParameters())
        if (candidate->getName(1024) == title)
            return candidate;

    return nullptr;
}

void HostedPlugin::setParameter(const juce::String& title, float normalisedValue)
{
    auto* target = parameter(title);
    jassert(target != nullptr);

    // Wrapped in a gesture as host automation sends it.
    target->beginChangeGesture();
    target->setValueNotifyingHost(normalisedValue);
    target->endChangeGesture();
}

void HostedPlugin::setBypass(bool shouldBeBypassed)
{
    // Does nothing when the plug-in has no bypass parameter.
    if (auto* bypass = plugin->getBypassParameter())
        bypass->setValueNotifyingHost(shouldBeBypassed ? 1.0f : 0.0f);
}

std::uint32_t HostedPlugin::vst3ParameterId(const juce::AudioProcessorParameter& parameter)
{
    // JUCE's hosted VST3 parameter reports the plug-in's numeric parameter ID as its ID string.
    if (auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*>(&parameter))
        return static_cast<std::uint32_t>(withId->getParameterID().getLargeIntValue());

    return 0;
}

juce::MemoryBlock HostedPlugin::componentState()
{
    juce::MemoryBlock hostState;
    plugin->getStateInformation(hostState);

    juce::MemoryBlock component;

    // An empty block results when the host state is not XML or lacks the component child.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int) hostState.getSize()))
        if (auto* element = xml->getChildByName(componentStateTag))
            component.fromBase64Encoding(element->getAllSubText());

    return component;
}

void HostedPlugin::loadComponentState(const juce::MemoryBlock& state)
{
    juce::XmlElement xml(stateTag);
    // Builds the same wrapper componentState reads, so a saved state can be fed straight back.
    xml.createNewChildElement(componentStateTag)->addTextElement(state.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(xml, hostState);
    plugin->setStateInformation(hostState.getData(), (int) hostState.getSize());
}

void HostedPlugin::setComponentState(const juce::MemoryBlock& state)
{
    // The stream gets its own copy of the bytes; the result of setState is not checked.
    auto copy = state;
    MemoryStream stream(copy.getData(), (TSize) copy.getSize());
    rawComponent(*plugin)->setState(&stream);
}

std::vector<HostedPlugin::BusInfo> HostedPlugin::buses(Media media, Direction direction) const
{
    std::vector<BusInfo> result;
    auto* component = rawComponent(*plugin);

    // Buses whose info cannot be read are skipped, so result indices may differ from the
    // component's.
    for (int32 index = 0; index < component->getBusCount(toVst(media), toVst(direction)); ++index)
    {
        Vst::BusInfo info{};

        if (component->getBusInfo(toVst(media), toVst(direction), index, info) == kResultOk)
            result.push_back({text(info.name), info.channelCount, info.busType, info.flags});
    }

    return result;
}

std::optional<std::uint64_t> HostedPlugin::speakerArrangement(Direction direction, int bus) const
{
    Queried<Vst::IAudioProcessor> processor(rawComponent(*plugin));
    Vst::SpeakerArrangement arrangement = 0;

    // Only kResultTrue counts as an answer.
    if (!processor || processor->getBusArrangement(toVst(direction), bus, arrangement) != kResultTrue)
        return std::nullopt;

    return arrangement;
}

std::optional<HostedPlugin::ProgramList> HostedPlugin::programList() const
{
    Queried<Vst::IUnitInfo> units(rawComponent(*plugin));
    Vst::ProgramListInfo info{};

    // Anything other than exactly one program list gives nothing.
    if (!units || units->getProgramListCount() != 1 || units->getProgramListInfo(0, info) != kResultOk)
        return std::nullopt;

    ProgramList result{text(info.name), {}};

    for (int32 index = 0; index < info.programCount; ++index)
    {
        Vst::String128 name{};

        // Programs whose name cannot be read are left out.
        if (units->getProgramName(info.id, index, name) == kResultOk)
            result.programNames.push_back(text(name));
    }

    return result;
}

std::uint32_t HostedPlugin::rawLatencySamples() const
{
    Queried<Vst::IAudioProcessor> processor(rawComponent(*plugin));
    // The largest 32-bit value when there is no IAudioProcessor.
    return processor ? processor->getLatencySamples() : 0xFFFFFFFFu;
}

std::uint32_t HostedPlugin::rawTailSamples() const
{
    Queried<Vst::IAudioProcessor> processor(rawComponent(*plugin));
    return processor ? processor->getTailSamples() : 0xFFFFFFFFu;
}

juce::AudioProcessorEditor* HostedPlugin::openEditor()
{
    if (editor == nullptr)
    {
        // Created once; later calls return the same editor until closeEditor.
        editor.reset(plugin->createEditorIfNeeded());

        if (editor != nullptr)
        {
            editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
            editor->setVisible(true);
        }
    }

    return editor.get();
}

void HostedPlugin::closeEditor()
{
    editor.reset();
}
