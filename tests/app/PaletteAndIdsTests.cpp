/*
 * Checks three small app modules against fixed values: folding 16 bytes into a 64-bit item id,
 * converting ids to and from text, the exact ARGB of each listed Palette colour, and the text
 * behind the Ids identifiers.
 */
#include <gtest/gtest.h>

#include "app/Identifiers.h"
#include "app/ItemId.h"
#include "app/Palette.h"

TEST (ItemIds, FoldWrapsModuloTwoToTheSixtyFour)
{
    juce::uint8 ascending[16], allOnes[16];

    for (int i = 0; i < 16; ++i)
    {
        ascending[i] = (juce::uint8) i;
        allOnes[i] = 0xff;
    }

    EXPECT_EQ (foldItemIdBytes (ascending), 2180246890766556408LL);
    // With every byte set to 0xff the result is negative, so the fold has to wrap past the signed
    // 64-bit range instead of failing.
    EXPECT_EQ (foldItemIdBytes (allOnes), -2190923613400162544LL);
}

TEST (ItemIds, FreshIdsDifferAndRoundTripThroughText)
{
    auto a = newItemId(), b = newItemId();
    EXPECT_NE (a, b);
    // Ids print as signed decimal text, and parsing reads only the leading number: "12abc" gives
    // 12, and text with no leading digits gives 0.
    EXPECT_EQ (itemIdFromText (itemIdToText (a)), a);

    EXPECT_EQ (itemIdToText (-2190923613400162544LL), "-2190923613400162544");
    EXPECT_EQ (itemIdFromText ("-2190923613400162544"), -2190923613400162544LL);
    EXPECT_EQ (itemIdFromText ("12abc"), 12);
    EXPECT_EQ (itemIdFromText ("abc"), 0);
}

TEST (Palette, ColoursFollowTheirRules)
{
    struct Case { juce::Colour colour; juce::uint32 argb; const char* name; };

    // surface2 and surface3 share their ARGB with surfaces[2] and surfaces[3], and highlight
    // shares it with accent, so changing only one of a pair fails here.
    const Case cases[] = {
        { Palette::accent,          0xff54276c, "accent" },
        { Palette::accentLight,     0xff82529b, "accentLight" },
        { Palette::accentDark,      0xff280040, "accentDark" },
        { Palette::background,      0xff19141c, "background" },
        { Palette::surfaces[0],     0xff29242b, "surfaces[0]" },
        { Palette::surfaces[1],     0xff2d2930, "surfaces[1]" },
        { Palette::surfaces[2],     0xff343037, "surfaces[2]" },
        { Palette::surfaces[3],     0xff3b363d, "surfaces[3]" },
        { Palette::surfaces[4],     0xff423e44, "surfaces[4]" },
        { Palette::surfaces[5],     0xff49454b, "surfaces[5]" },
        { Palette::surface2,        0xff343037, "surface2" },
        { Palette::surface3,        0xff3b363d, "surface3" },
        { Palette::highlight,       0xff54276c, "highlight" },
        { Palette::highlightedItem, 0xff43314c, "highlightedItem" },
        { Palette::error,           0xffcf6679, "error" },
        { Palette::white,           0xffffffff, "white" },
        { Palette::black,           0xff000000, "black" },
    };

    for (auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << c.name;

    // The table covers all six surfaces, so a seventh entry also needs a new case.
    EXPECT_EQ (Palette::surfaces.size(), 6);
}

TEST (Identifiers, NameTheDocumentsChildren)
{
    EXPECT_EQ (Ids::arenaScreens.toString(), "arenaScreens");
    EXPECT_EQ (Ids::looks.toString(), "looks");
    EXPECT_EQ (Ids::state.toString(), "state");
    EXPECT_EQ (Ids::bgImage.toString(), "bgImage");
    EXPECT_EQ (Ids::assFile.toString(), "assFile");
    EXPECT_EQ (Ids::value.toString(), "value");
}
