/*
 * Converts songs and curves to juce::var JSON trees and back. Writing rounds band arrays to two
 * decimals and replaces non-finite scalars with fixed fallbacks; reading accepts numbers or
 * numeric text, ignores fields of the wrong kind and keeps defaults for anything missing.
 * curveFromJson rebuilds a curve from its stored songs through aggregateCurve when any are
 * present, so the stored curve arrays and figures are then ignored; only a file without songs is
 * read from those fields.
 */
#include "assistant/TargetCurve.h"

#include "assistant/SongAnalysis.h"

#include <cmath>
#include <limits>

namespace targets
{
    namespace
    {
        // Rounded to 2 decimals the way stored files have always been written: in float.
        double roundedForFile (float value)
        {
            if (! std::isfinite (value))
                return 0.0;

            // Rounding in float: 1.234f becomes 123.4f, then 123, then 1.23f, widened to double
            // only at the end, so the written number is the double nearest that float.
            return (double) (std::round (value * 100.0f) / 100.0f);
        }

        double scalarForFile (float value, float fallback)
        {
            // Scalars are written unrounded; only non-finite ones take the fallback.
            return (double) (std::isfinite (value) ? value : fallback);
        }

        // Numbers as they are, numeric text parsed, anything else the fallback; never non-finite.
        float readFloat (const juce::var& value, float fallback)
        {
            if (value.isVoid() || value.isObject() || value.isArray())
                return fallback;

            const auto number = (double) value;

            // Values beyond float range would turn infinite when narrowed, so they take the
            // fallback as well.
            if (! std::isfinite (number) || std::abs (number) > (double) std::numeric_limits<float>::max())
                return fallback;

            return (float) number;
        }

        // Text and numbers through the usual text conversion; objects and arrays are no text.
        juce::String readText (const juce::var& value)
        {
            if (value.isObject() || value.isArray() || value.isVoid())
                return {};

            return value.toString();
        }

        int readCount (const juce::var& value)
        {
            const float number = readFloat (value, 0.0f);
            // Clamped into [0, INT_MAX] before the cast, so negative or huge counts cannot
            // overflow; fractions are cut: 12.7 reads as 12, −5 as 0.
            return (int) juce::jlimit (0.0, (double) std::numeric_limits<int>::max(), (double) number);
        }

        juce::var songToJson (const Song& song)
        {
            // The var takes shared ownership of the object at once, so the properties set
            // afterwards land in the returned tree.
            auto* object = new juce::DynamicObject();
            juce::var json (object);
            object->setProperty ("name", song.name);
            object->setProperty ("pfad", song.path);
            object->setProperty ("terzen_db", floatArrayToVar (song.bandDb.data(), bandCurveSize));
            object->setProperty ("lufs", scalarForFile (song.lufs, -70.0f));
            object->setProperty ("lra", scalarForFile (song.lra, 0.0f));
            object->setProperty ("true_peak", scalarForFile (song.truePeak, -120.0f));
            object->setProperty ("crest", scalarForFile (song.crest, 0.0f));
            object->setProperty ("seite_zu_mitte", floatArrayToVar (song.sideToMid, 3));
            object->setProperty ("verwenden", song.use);
            return json;
        }

        Song songFromJson (const juce::var& json)
        {
            Song song;
            song.name = readText (json.getProperty ("name", {}));
            song.path = readText (json.getProperty ("pfad", {}));
            readFloatArray<bandCurveSize> (json.getProperty ("terzen_db", {}), song.bandDb.data());
            song.lufs = readFloat (json.getProperty ("lufs", {}), song.lufs);
            song.lra = readFloat (json.getProperty ("lra", {}), song.lra);
            song.truePeak = readFloat (json.getProperty ("true_peak", {}), song.truePeak);
            song.crest = readFloat (json.getProperty ("crest", {}), song.crest);
            readFloatArray<3> (json.getProperty ("seite_zu_mitte", {}), song.sideToMid);

            const auto use = json.getProperty ("verwenden", {});
            // Only a scalar replaces the Song default for use; a missing or structured value
            // leaves it.
            if (! use.isVoid() && ! use.isObject() && ! use.isArray())
                song.use = (bool) use;

            return song;
        }
    } // namespace

    juce::var floatArrayToVar (const float* values, int n)
    {
        juce::Array<juce::var> array;
        array.ensureStorageAllocated (n);

        for (int i = 0; i < n; ++i)
            array.add (roundedForFile (values[i]));

        return array;
    }

    juce::var terzenHzArray()
    {
        juce::Array<juce::var> array;

        for (int i = 0; i < bandCurveSize; ++i)
            array.add ((int) std::round (bandCentreHz (i)));

        return array;
    }

    template <int N>
    void readFloatArray (const juce::var& array, float* out)
    {
        // A value that is no array leaves out untouched; a shorter array overwrites only its
        // leading elements, a longer one is cut at N.
        const auto* elements = array.getArray();

        if (elements == nullptr)
            return;

        const int count = juce::jmin (elements->size(), N);

        for (int i = 0; i < count; ++i)
        {
            const auto& element = elements->getReference (i);
            // Anything that is no number or numeric text reads as 0; only non-finite results keep the old value.
            out[i] = element.isObject() || element.isArray() || element.isVoid() ? 0.0f : readFloat (element, out[i]);
        }
    }

    // The template is defined in this file, so only these two sizes can be used from other files.
    template void readFloatArray<bandCurveSize> (const juce::var&, float*);
    template void readFloatArray<3> (const juce::var&, float*);

    juce::var curveToJson (const Curve& curve)
    {
        juce::Array<juce::var> songs;

        for (const auto& song : curve.songs)
            songs.add (songToJson (song));

        auto* object = new juce::DynamicObject();
        juce::var json (object);
        // "format" and "terzen_hz" are written for readers of the file; curveFromJson reads
        // neither.
        object->setProperty ("format", 1);
        object->setProperty ("name", curve.name);
        object->setProperty ("terzen_hz", terzenHzArray());
        object->setProperty ("kurve_db", floatArrayToVar (curve.curveDb.data(), bandCurveSize));
        object->setProperty ("streuung_db", floatArrayToVar (curve.spreadDb.data(), bandCurveSize));
        object->setProperty ("lufs", scalarForFile (curve.lufs, -11.0f));
        object->setProperty ("lra", scalarForFile (curve.lra, 0.0f));
        object->setProperty ("true_peak", scalarForFile (curve.truePeak, -1.0f));
        object->setProperty ("crest", scalarForFile (curve.crest, 0.0f));
        object->setProperty ("seite_zu_mitte", floatArrayToVar (curve.sideToMid, 3));
        object->setProperty ("songs", songs);
        return json;
    }

    Curve curveFromJson (const juce::var& json)
    {
        Curve curve;
        curve.name = readText (json.getProperty ("name", {}));

        // Every element becomes a song, even one that is no object; its fields then all keep their
        // defaults.
        if (const auto* songs = json.getProperty ("songs", {}).getArray())
            for (const auto& element : *songs)
                curve.songs.push_back (songFromJson (element));

        if (! curve.songs.empty())
        {
            // With songs present the curve is recomputed from them, so stored "kurve_db",
            // "streuung_db" and summary values have no effect.
            aggregateCurve (curve);
            return curve;
        }

        readFloatArray<bandCurveSize> (json.getProperty ("kurve_db", {}), curve.curveDb.data());
        readFloatArray<bandCurveSize> (json.getProperty ("streuung_db", {}), curve.spreadDb.data());
        curve.lufs = readFloat (json.getProperty ("lufs", {}), curve.lufs);
        curve.lra = readFloat (json.getProperty ("lra", {}), curve.lra);
        curve.truePeak = readFloat (json.getProperty ("true_peak", {}), curve.truePeak);
        curve.crest = readFloat (json.getProperty ("crest", {}), curve.crest);
        readFloatArray<3> (json.getProperty ("seite_zu_mitte", {}), curve.sideToMid);
        // curveToJson never writes "songs_anzahl", so a curve it wrote without songs reads a count
        // of 0.
        curve.songCount = readCount (json.getProperty ("songs_anzahl", {}));
        return curve;
    }
} // namespace targets
