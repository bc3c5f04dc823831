#include "assistant/TargetCurveStore.h"

#include "assistant/CurveJson.h"
#include "assistant/RegularFile.h"

#include <algorithm>

namespace targets
{
    namespace
    {
        constexpr int maxNameLength = 40;
        const char* const defaultCurveName = "Meine Zielkurve";

        juce::Array<juce::File> curveFiles()
        {
            juce::Array<juce::File> files;
            const auto folder = curveFolder();

            if (folder == juce::File() || ! folder.isDirectory())
                return files;

            // Hidden files include the temporary files of a save in progress. Only regular files
            // count: a pipe named like a curve would block whoever reads it.
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
                if (! file.getFileName().startsWithChar ('.') && ! file.isHidden()
                    && file.getFileExtension().equalsIgnoreCase (".json") && regularFile::refusal (file).isEmpty())
                    files.add (file);

            return files;
        }

        juce::String storedName (const juce::File& file)
        {
            return curveFromJson (readCurveJsonFile (file)).name;
        }

        // CR LF everywhere, also where the JSON writer ended a line with a bare line feed.
        std::string withCrLf (const juce::String& text)
        {
            const std::string utf8 = text.toStdString();
            std::string result;
            result.reserve (utf8.size() + utf8.size() / 8);

            for (size_t i = 0; i < utf8.size(); ++i)
            {
                if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
                    result += '\r';

                result += utf8[i];
            }

            return result;
        }
    } // namespace

    juce::File curveFolder()
    {
        const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

        if (base.getFullPathName().isEmpty())
            return {};

        return base.getChildFile ("Brannvik Audio").getChildFile ("Glanzwerk").getChildFile ("Zielkurven");
    }

    juce::String curveFileName (const juce::String& name)
    {
        auto stem = juce::File::createLegalFileName (name).replaceCharacter ('.', '_');
        return (stem.isEmpty() ? juce::String ("_") : stem) + ".json";
    }

    juce::File curveFile (const juce::String& name)
    {
        return curveFileIn (curveFolder(), name);
    }

    juce::File curveFileIn (const juce::File& folder, const juce::String& name)
    {
        return folder == juce::File() ? juce::File() : folder.getChildFile (curveFileName (name));
    }

    bool curveExists (const juce::String& name)
    {
        return curveFile (name).existsAsFile();
    }

    bool loadCurve (const juce::String& name, Curve& out)
    {
        return loadCurveFile (curveFile (name), out);
    }

    bool loadCurveFile (const juce::File& file, Curve& out)
    {
        if (file == juce::File() || ! file.existsAsFile())
            return false;

        out = curveFromJson (readCurveJsonFile (file));
        return out.name.isNotEmpty();
    }

    bool saveCurve (const Curve& curve)
    {
        return saveCurveToFile (curve, curveFile (curve.name));
    }

    bool saveCurveToFile (const Curve& curve, const juce::File& target)
    {
        if (target == juce::File() || ! target.getParentDirectory().createDirectory())
            return false;

        if (target.exists())
        {
            const auto owner = storedName (target);

            if (owner.isNotEmpty() && owner != curve.name)
                return false;
        }

        const auto text = withCrLf (juce::JSON::toString (curveToJson (curve), false));
        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

        {
            juce::FileOutputStream stream (temporary.getFile(), 16384);

            if (! stream.openedOk() || ! stream.write (text.data(), text.size()))
                return false;

            stream.flush();

            if (stream.getStatus().failed())
                return false;
        }

        return temporary.overwriteTargetFileWithTemporary();
    }

    std::vector<StoredCurve> listStoredCurves()
    {
        std::vector<StoredCurve> curves;

        for (const auto& file : curveFiles())
        {
            const auto name = storedName (file);

            if (name.isNotEmpty())
                curves.push_back ({ name, file });
        }

        // Equal names keep the order of their files, so the list does not jump between reads.
        std::sort (curves.begin(), curves.end(), [] (const StoredCurve& a, const StoredCurve& b)
                   { return a.file.getFileName().compareNatural (b.file.getFileName()) < 0; });
        std::stable_sort (curves.begin(), curves.end(), [] (const StoredCurve& a, const StoredCurve& b)
                          { return a.name.compareNatural (b.name) < 0; });
        return curves;
    }

    juce::StringArray listCurves()
    {
        juce::StringArray names;

        for (const auto& curve : listStoredCurves())
            names.add (curve.name);

        return names;
    }

    juce::String uniqueCurveName (const juce::String& wanted)
    {
        auto base = wanted.trim().substring (0, maxNameLength);

        if (base.isEmpty())
            base = defaultCurveName;

        const auto names = listCurves();
        juce::StringArray fileNames;

        for (const auto& file : curveFiles())
            fileNames.add (file.getFileName());

        // Compared ignoring case, because on Windows two file names that differ only in case are one file.
        const auto taken = [&] (const juce::String& candidate)
        {
            return names.contains (candidate, true) || fileNames.contains (curveFileName (candidate), true);
        };

        auto result = base;

        for (int n = 2; taken (result); ++n)
            result = base + " " + juce::String (n);

        return result;
    }
} // namespace targets
