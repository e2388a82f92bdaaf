/*
 * Shows one combo-box row for each focal option, covering every selected focal across all looks.
 * An input-area row is added, filled from a preset those focals carry. refill reads the options
 * back on selection or model change and shows a value only where all the selected focals agree.
 * applyChoice writes a chosen value into each selected focal, and into its twin where that
 * applies, then tells the controller. Three rows show only under conditions, and the component
 * listens to their visibility to fit its own height.
 */
#include "ui/panels/FocalComponent.h"

#include "app/Palette.h"

namespace
{
    struct RowSpec
    {
        const char* caption;
        juce::StringArray items;
    };

    const RowSpec& rowSpec (int row)
    {
        // Entries follow the row order, and an item's position is the stored option value: a flip
        // of 2 selects "Y". Input Area has no fixed items; refill gives it the preset's names.
        static const RowSpec specs[] = {
            { "Layout",      { "Perspective", "Duplicated" } },
            { "Flip",        { "None", "X", "Y", "X and Y" } },
            { "Mirror",      { "Off", "On" } },
            { "Cover",       { "Complete", "Partial" } },
            { "Extend",      { "None", "Tile", "Mirrored Tile" } },
            { "Twin",        { "Off", "On" } },
            { "Orientation", { "Regular", "Flipped" } },
            { "Input Area",  {} },
        };

        return specs[row];
    }

    // Covers only the rows before the input-area row, which is the range refill asks for.
    int optionOf (const FocalSlice& focal, int row)
    {
        switch (row)
        {
            case FocalComponent::layoutRow:         return focal.distribution;
            case FocalComponent::flipRow:           return focal.flip;
            case FocalComponent::mirrorRow:         return focal.mirror;
            case FocalComponent::coverRow:          return focal.cover;
            case FocalComponent::extendRow:         return focal.extend;
            case FocalComponent::twinRow:           return focal.twin;
            case FocalComponent::orientationRow:    return focal.twinOrientation;
            default:                                return 0;
        }
    }

    bool isIndented (int row)
    {
        // Extend is indented under Cover, and Orientation under Twin, because each is shown only
        // through the row above it.
        return row == FocalComponent::extendRow || row == FocalComponent::orientationRow;
    }
}

FocalComponent::FocalComponent()
{
    titleLabel.setText ("Focal Options", juce::dontSendNotification);
    titleLabel.setLookAndFeel (&boldLook);
    titleLabel.setColour (juce::Label::textColourId, Palette::white.darker (0.88f));
    addAndMakeVisible (titleLabel);

    for (int row = 0; row < numRows; ++row)
    {
        auto* box = rows.add (new LabeledComboBox());
        box->setItems (rowSpec (row).caption, rowSpec (row).items);
        box->onItemSelected = [this, row] (int value) { applyChoice (row, value); };

        // The conditional rows start hidden and are watched, so that a change in their visibility
        // refits the height.
        if (row == extendRow || row == orientationRow || row == inputAreaRow)
        {
            addChildComponent (box);
            box->addComponentListener (this);
        }
        else
        {
            addAndMakeVisible (box);
        }
    }

    fitHeight();
}

FocalComponent::~FocalComponent()
{
    for (auto row : { extendRow, orientationRow, inputAreaRow })
        rows[row]->removeComponentListener (this);

    titleLabel.setLookAndFeel (nullptr);
}

//==============================================================================
void FocalComponent::selectionChanged()    { refill(); }
void FocalComponent::modelChanged()        { refill(); }

juce::Array<FocalSlice*> FocalComponent::findSelectedFocals() const
{
    juce::Array<FocalSlice*> selected;

    if (controller == nullptr)
        return selected;

    for (auto* look : controller->getLooks())
        for (auto* focal : look->getFocals())
            if (controller->isSelected (focal->getUid()))
                selected.add (focal);

    return selected;
}

juce::String FocalComponent::findPresetOf (const FocalSlice& focal) const
{
    for (auto* look : controller->getLooks())
        if (look->getFocals().contains (&focal))
            return look->getRoiFile();

    return {};
}

void FocalComponent::refill()
{
    if (controller == nullptr)
        return;

    auto focals = findSelectedFocals();
    juce::StringArray notedPresets;

    for (auto* focal : focals)
        if (auto preset = findPresetOf (*focal); preset.isNotEmpty())
            notedPresets.add (preset);

    // The input area is offered only when the loop above noted exactly one preset.
    auto hasInputArea = notedPresets.size() == 1;
    inputAreaPreset = hasInputArea ? notedPresets[0] : juce::String();
    inputAreaNames.clear();

    if (hasInputArea)
    {
        // "-" would become a separator and an empty name no entry at all:
        // neither can be offered, and leaving them out keeps positions aligned.
        for (auto& name : controller->getPresetSliceNames (inputAreaPreset))
            if (name.isNotEmpty() && name != "-")
                inputAreaNames.add (name);

        rows[inputAreaRow]->setItems (rowSpec (inputAreaRow).caption, inputAreaNames);
    }

    for (int row = 0; row < inputAreaRow; ++row)
    {
        juce::Array<int> values;

        // Only distinct values are kept, so one entry means all selected focals agree.
        for (auto* focal : focals)
            values.addIfNotAlreadyThere (optionOf (*focal, row));

        showSharedValue (row, values);

        if (row == coverRow)
            rows[extendRow]->setVisible (! values.contains (0));

        if (row == twinRow)
            rows[orientationRow]->setVisible (! values.contains (0));
    }

    if (hasInputArea)
    {
        juce::Array<int> values;

        for (auto* focal : focals)
        {
            if (auto input = focal->getInputSlice())
            {
                auto index = inputAreaNames.indexOf (input->getName());

                // Focals without an input slice are skipped. A name missing from the list (-1)
                // counts only when it comes first. An unknown name followed by index 2 gives {-1,
                // 2}, a mix, but index 2 followed by an unknown name gives {2}.
                if (index >= 0 || values.isEmpty())
                    values.addIfNotAlreadyThere (index);
            }
        }

        showSharedValue (inputAreaRow, values);
    }

    rows[inputAreaRow]->setVisible (hasInputArea);
}

void FocalComponent::showSharedValue (int row, const juce::Array<int>& values)
{
    // Empty shows the first item, one shared value shows that item, and differing values pass -1.
    if (values.isEmpty())
        rows[row]->setSelectedIndex (0);
    else if (values.size() == 1)
        rows[row]->setSelectedIndex (values.getFirst());
    else
        rows[row]->setSelectedIndex (-1);
}

//==============================================================================
void FocalComponent::applyChoice (int row, int value)
{
    // A negative value carries no choice and is ignored.
    if (controller == nullptr || value < 0)
        return;

    // Looked up at the moment of the choice: a reload or a removal since the
    // rows were filled may have replaced or deleted the focals shown.
    auto focals = findSelectedFocals();
    auto written = 0;

    for (auto* focal : focals)
    {
        // The input area is written only to focals whose look carries the preset whose names are
        // listed.
        if (row == inputAreaRow && findPresetOf (*focal) != inputAreaPreset)
            continue;

        writeOption (*focal, row, value);
        ++written;
    }

    if (written > 0)
        controller->changeFocalOptions();
    else
        refill();
}

void FocalComponent::writeOption (FocalSlice& focal, int row, int value) const
{
    auto* partner = focal.getTwinFocal();

    switch (row)
    {
        case layoutRow:     focal.distribution = value; break;
        case flipRow:       focal.flip = value; break;
        case mirrorRow:     focal.mirror = value; break;
        case coverRow:      focal.cover = value; break;
        case extendRow:     focal.extend = value; break;

        case twinRow:
            focal.twin = value;

            if (partner != nullptr)
            {
                partner->twin = value;
                // The partner also copies this focal's orientation, so the two twins agree once
                // twinning changes.
                partner->twinOrientation = focal.twinOrientation;
            }
            break;

        case orientationRow:
            focal.twinOrientation = value;

            if (partner != nullptr)
                partner->twinOrientation = value;
            break;

        case inputAreaRow:
            // An index outside the listed names leaves the input slice as it is.
            if (juce::isPositiveAndBelow (value, inputAreaNames.size()))
                focal.setInputSlice (controller->getPresetSlice (inputAreaPreset, inputAreaNames[value]));
            break;

        default:
            break;
    }
}

//==============================================================================
void FocalComponent::componentVisibilityChanged (juce::Component&)
{
    fitHeight();
}

void FocalComponent::fitHeight()
{
    auto visibleChildren = 0;

    for (auto* child : getChildren())
        if (child->isVisible())
            ++visibleChildren;

    // Counts the title plus the visible rows: six children always show, up to nine with the
    // conditional rows.
    auto wanted = 20 + rowHeight * visibleChildren;

    // An unchanged height would not trigger resized, yet a row was shown or hidden, so the layout
    // is redone directly.
    if (wanted == getHeight())
        resized();
    else
        setBounds (getX(), getY(), getWidth(), wanted);
}

void FocalComponent::resized()
{
    auto b = juce::jmax (getWidth() - 20, 0);
    auto bottom = getHeight() - 10;
    auto y = 10;

    // Each row gets up to rowHeight, less once the bottom margin is reached, and zero after it.
    auto takeRow = [&y, bottom]
    {
        auto top = y;
        y += juce::jmax (0, juce::jmin (rowHeight, bottom - y));
        return std::make_pair (top, y - top);
    };

    auto [titleTop, titleHeight] = takeRow();
    titleLabel.setBounds (10, titleTop, b, titleHeight);

    for (int row = 0; row < numRows; ++row)
    {
        if (! rows[row]->isVisible())
            continue;

        auto [top, height] = takeRow();

        if (isIndented (row))
            rows[row]->setBounds (20, top, b - 10, height);
        else
            rows[row]->setBounds (10, top, b, height);
    }
}

void FocalComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::surfaces.size() > 1 ? Palette::surfaces[1] : juce::Colours::transparentBlack);
    // Inset by 1 px at each side and painted with the second surface colour, or transparent when
    // the palette has fewer than two.
    g.fillRoundedRectangle (juce::Rectangle<int> (1, 0, getWidth() - 2, getHeight()).toFloat(), 5.0f);
}
