#include "assistant/TargetCurveStore.h"

#include "assistant/CurveJson.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace targets
{
    namespace
    {
        constexpr int maxNameLength = 40;
        const char* const defaultCurveName = "Meine Zielkurve";

        // The curve files by their names alone. Nothing here asks about a file itself: on a share
        // that stopped answering even its stat blocks, so that is left to the reader, which a
        // listing gives up on after its time (a pipe or a folder named like a curve is refused
        // there too, unopened). Hidden files include the temporary files of a save in progress.
        juce::Array<juce::File> curveFiles()
        {
            juce::Array<juce::File> files;
            const auto folder = curveFolder();

            if (folder == juce::File() || ! folder.isDirectory())
                return files;

            std::error_code error;
            const auto path = std::filesystem::u8path (folder.getFullPathName().toStdString());

            for (std::filesystem::directory_iterator entry (path, error), end; ! error && entry != end; entry.increment (error))
            {
                const auto name = juce::String::fromUTF8 (entry->path().filename().u8string().c_str());

                if (! name.startsWithChar ('.') && name.endsWithIgnoreCase (".json"))
                    files.add (folder.getChildFile (name));
            }

            return files;
        }

        juce::String storedName (const juce::File& file)
        {
            return curveFromJson (readCurveJsonFile (file)).name;
        }

        // The stored names of a folder's curve files, read in order by one reader at a time. A
        // reader that stays in one file past the time allowed is left to it: it owns this record
        // with the other readers and ends on its own once the read returns, writing nothing more.
        struct NameReading
        {
            explicit NameReading (const juce::Array<juce::File>& f) : files (f), names ((size_t) f.size()), answered ((size_t) f.size(), false) {}

            /** Reads from file first onward while it is the current reader. */
            static void read (std::shared_ptr<NameReading> reading, int reader, int first)
            {
                for (int i = first; i < reading->files.size(); ++i)
                {
                    const auto name = storedName (reading->files[i]);
                    const std::lock_guard<std::mutex> lock (reading->mutex);

                    if (reading->currentReader != reader)
                        return;

                    reading->names[(size_t) i] = name;
                    reading->answered[(size_t) i] = true;
                    reading->changed.notify_all();
                }
            }

            /** Starts a reader at file first; false when no thread could be had. */
            static bool startReader (const std::shared_ptr<NameReading>& reading, int first)
            {
                int reader = 0;

                {
                    const std::lock_guard<std::mutex> lock (reading->mutex);
                    reader = ++reading->currentReader;
                }

                try
                {
                    std::thread (read, reading, reader, first).detach();
                    return true;
                }
                catch (const std::exception&)
                {
                    return false;
                }
            }

            const juce::Array<juce::File> files;
            std::mutex mutex;
            std::condition_variable changed;
            std::vector<juce::String> names; // guarded by mutex
            std::vector<bool> answered;      // guarded by mutex
            int currentReader = 0;           // guarded by mutex; older readers write nothing
        };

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

    CurveListing listCurveFolder (int answerMs)
    {
        CurveListing listing;
        const auto files = curveFiles();
        auto reading = std::make_shared<NameReading> (files);

        // Each file has answerMs from the moment its turn comes; one that stays silent is passed
        // over and a new reader goes on with the next file.
        if (! files.isEmpty() && ! NameReading::startReader (reading, 0))
            return listing;

        for (int i = 0; i < files.size(); ++i)
        {
            std::unique_lock<std::mutex> lock (reading->mutex);

            if (reading->changed.wait_for (lock, std::chrono::milliseconds (answerMs), [&] { return reading->answered[(size_t) i]; }))
            {
                if (reading->names[(size_t) i].isNotEmpty())
                    listing.curves.push_back ({ reading->names[(size_t) i], files[i] });

                continue;
            }

            listing.silentFiles.add (files[i]);
            lock.unlock();

            if (i + 1 < files.size() && ! NameReading::startReader (reading, i + 1))
                break;
        }

        auto& curves = listing.curves;

        // Equal names keep the order of their files, so the list does not jump between reads.
        std::sort (curves.begin(), curves.end(), [] (const StoredCurve& a, const StoredCurve& b)
                   { return a.file.getFileName().compareNatural (b.file.getFileName()) < 0; });
        std::stable_sort (curves.begin(), curves.end(), [] (const StoredCurve& a, const StoredCurve& b)
                          { return a.name.compareNatural (b.name) < 0; });
        return listing;
    }

    std::vector<StoredCurve> listStoredCurves()
    {
        return listCurveFolder().curves;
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
