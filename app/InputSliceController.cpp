#include "app/InputSliceController.h"
#include "app/ArenaSlice.h"
#include "app/ProgramFolder.h"
#include "app/SafeFileWriter.h"
#include "platform/BoundedXmlReader.h"
#include "platform/FlatXmlValueTree.h"
#include "resolume/ArenaSetupReader.h"

InputSliceController::InputSliceController()
    : InputSliceController (getDocumentsFolder().getChildFile ("inputs"))
{
}

InputSliceController::InputSliceController (const juce::File& presetFolder)
    : folder (presetFolder)
{
    folder.createDirectory();
}

InputSliceController::~InputSliceController() = default;

juce::File InputSliceController::getPresetFileFor (const juce::File& setupFile) const
{
    // The preset is found again by its file name, so the setup's name is kept
    // exactly as it is; only a name that could not be one file directly in
    // the folder is refused.
    auto name = setupFile.getFileNameWithoutExtension() + " ROI.xml";

    if (name.containsChar ('/') || name.containsChar (0) || name == "." || name == "..")
        return {};

    return folder.getChildFile (name);
}

juce::Result InputSliceController::savePreset (const juce::File& setupFile)
{
    auto setup = readArenaSetup (setupFile);
    auto& size = setup.size;

    juce::ValueTree input ("input");
    input.setProperty ("resolution", juce::String (size.width) + ", " + juce::String (size.height), nullptr);

    // Screens in setup order, each screen's slices in the order the reader keeps.
    for (auto& screen : setup.screens)
        for (auto& record : screen.slices)
            input.appendChild (ArenaSlice (record).toValueTree(), nullptr);

    if (input.getNumChildren() == 0)
        return juce::Result::fail ("No slices could be read from " + setupFile.getFullPathName());

    auto format = juce::XmlElement::TextFormat().withoutHeader();
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";

    auto text = input.createXml()->toString (format);
    auto target = getPresetFileFor (setupFile);

    if (target == juce::File())
        return juce::Result::fail ("No preset file can be named after " + setupFile.getFileName());

    target.getParentDirectory().createDirectory();

    if (! replaceFileContentSafely (target, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return juce::Result::fail ("The preset could not be written to " + target.getFullPathName());

    return juce::Result::ok();
}

void InputSliceController::reloadPresets()
{
    presets.clear();

    // The presets come from Windows, where file names ignore case: "*.XML"
    // counts too. The search order of the file system is arbitrary, so the
    // files are taken in the order of their paths to keep lookups stable.
    auto files = folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles);

    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName() < b.getFullPathName();
    });

    for (auto& file : files)
    {
        if (! file.getFileExtension().equalsIgnoreCase (".xml"))
            continue;

        // Damaged, hostile and non-regular files count as unreadable.
        auto flat = platform::BoundedXmlReader::readFlat (file);

        if (flat == nullptr)
            continue;

        // The tag is compared ignoring case, as juce::XmlElement::hasTagName does.
        auto root = flat->getDocumentElement();
        auto tagName = root.getTagName();

        if (! juce::String::fromUTF8 (tagName.data(), (int) tagName.size()).equalsIgnoreCase ("input"))
            continue;

        presets.add (new InputPreset { file.getFileNameWithoutExtension(), platform::FlatXmlValueTree::fromXml (root) });
    }
}

juce::StringArray InputSliceController::getPresetNames() const
{
    juce::StringArray names;

    for (auto* preset : presets)
        names.add (preset->name);

    return names;
}

std::pair<int, int> InputSliceController::getPresetResolution (const juce::String& presetName) const
{
    for (auto* preset : presets)
    {
        if (preset->name != presetName)
            continue;

        auto text = preset->tree.getProperty ("resolution").toString();

        if (! text.containsChar (','))
            return { text.getIntValue(), 0 };

        return { text.upToFirstOccurrenceOf (",", false, false).getIntValue(),
                 text.fromFirstOccurrenceOf (",", false, false).getIntValue() };
    }

    return { 0, 0 };
}

juce::Array<juce::int64> InputSliceController::getPresetSliceIds (const juce::String& presetName) const
{
    juce::Array<juce::int64> ids;

    for (auto* preset : presets)
        if (preset->name == presetName)
            for (auto slice : preset->tree)
                ids.add (slice.getProperty ("uid").toString().getLargeIntValue());

    return ids;
}

juce::StringArray InputSliceController::getPresetSliceNames (const juce::String& presetName) const
{
    juce::StringArray names;

    for (auto* preset : presets)
        if (preset->name == presetName)
            for (auto slice : preset->tree)
                names.add (slice.getProperty ("name").toString());

    return names;
}

juce::ValueTree InputSliceController::getPresetSlice (const juce::String& presetName, const juce::String& sliceName) const
{
    for (auto* preset : presets)
        if (preset->name == presetName)
            for (auto slice : preset->tree)
                if (slice.getProperty ("name").toString() == sliceName)
                    return slice.createCopy();

    return {};
}
