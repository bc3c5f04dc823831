/*
 * Checks that utf8 maps null to an empty String and matches juce::String::fromUTF8.
 */
#include "processor/GermanText.h"

#include <gtest/gtest.h>

TEST (GermanText, Utf8DecodesTheSourcesTextsAndANullPointerGivesAnEmptyText)
{
    EXPECT_EQ (utf8 (nullptr), juce::String());
    EXPECT_EQ (utf8 ("Gr\xc3\xb6\xc3\x9f" "e"), juce::String::fromUTF8 ("Gr\xc3\xb6\xc3\x9f" "e"));
}
