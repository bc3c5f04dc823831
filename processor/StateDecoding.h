#pragma once

#include "dsp/BandCurve.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>

// Reading a saved state block ("VC2!", the text length, one line of XML, NUL) into plain records,
// with bounds: the block comes from a project file and may be damaged or hostile. Needs only
// juce_core, so that the whole reading side can run under a fuzzer.
namespace state
{
    /** The state type of the parameter tree: the root tag of every block. */
    inline constexpr const char* rootTag = "GLANZWERK";

    /** A larger XML text is refused unread; a saved state is a few kilobytes. */
    constexpr size_t maxXmlBytes = 4u << 20;
    /** Elements open at once; a saved state nests two deep. */
    constexpr int maxXmlDepth = 32;

    /** The MATCH child: the Match-EQ reference and learned source. */
    struct MatchRecord
    {
        bool referenceValid = false;
        bool sourceValid = false;
        BandCurve referenceCurveDb {};
        BandCurve sourceCurveDb {};
        juce::String referenceName;
        float referenceLufs = -14.0f;
    };

    /** The REFPLAYER child: the reference songs, the selection and the loop. */
    struct ReferencePlayerRecord
    {
        bool present = false;
        juce::StringArray paths;   ///< non-empty lines of "dateien", in their order
        int selection = 0;         ///< "auswahl", an index into paths
        double loopStart = 0.0;    ///< "schleife_von", 0 when missing or not finite
        double loopEnd = 0.0;      ///< "schleife_bis", likewise
    };

    struct DecodedState
    {
        /** The root element; every PARAM value that is not a finite number has been removed, so
            that its parameter takes its default. */
        std::unique_ptr<juce::XmlElement> xml;
        /** The integer values of "order" when it has exactly nine fields (not yet checked to be a
            permutation). */
        std::optional<std::array<int, 9>> order;
        MatchRecord match;
        ReferencePlayerRecord referencePlayer;
        /** "daten" of ZIELKURVE; empty when the child or the property is missing. */
        juce::String ownCurveText;
    };

    /** Nothing when the block is shorter than 9 bytes, lacks the magic, has a length of 0 or with
        its top bit set, holds invalid UTF-8, more than maxXmlBytes, anything but elements with
        attributes (plus the XML declaration), an attribute twice in one element or elements
        nested deeper than maxXmlDepth, fails to parse, or has another root tag. */
    std::optional<DecodedState> decodeBlock (const void* data, int size);

    /** The XML text of the block when it passes the checks above up to parsing; empty otherwise. */
    juce::String checkedXmlText (const void* data, int size);

    /** True when text (white space around it allowed) is a decimal number, finite as a double. */
    bool parseFiniteNumber (const juce::String& text, double& value);

    /** The number at the start of text (an optional sign, digits, a fraction, an exponent), read
        without the locale and without JUCE's exponent arithmetic, which overflows on exponents of
        many digits; false when there is none or it is not finite. */
    bool readLeadingNumber (const juce::String& text, double& value);

    /** Splits at every line feed, carriage return or both together; empty lines are dropped. A
        line in double quotes is a path written by joinPathLines: inside the quotes \\, \n and \r
        stand for a backslash, a line feed and a carriage return (any other backslash, and a line
        of an earlier version that merely looks so, is taken as it stands). */
    juce::StringArray splitPathLines (const juce::String& text);

    /** The paths one a line, as splitPathLines reads them back: a path that holds a line break
        (a legal file name character on Linux and macOS) or begins with a double quote is written
        in quotes with those escapes, every other path as it is. No absolute path begins with a
        quote, so lists of earlier versions read as before, and earlier versions read every path
        written here that has no line break. */
    juce::String joinPathLines (const juce::StringArray& paths);

    MatchRecord readMatchRecord (const juce::XmlElement* match);
    ReferencePlayerRecord readReferencePlayerRecord (const juce::XmlElement* referencePlayer);
} // namespace state
