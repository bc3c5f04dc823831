/*
 * Measures decoded song files into per-song figures and folds the songs of a curve into one target
 * curve. analyseSong streams up to 600 s of a file in blocks through a loudness meter, a
 * sample-peak tracker and SpectrumAccumulator, which windows 8192-sample frames at 50 % overlap
 * and sums mid and side power per bin over the frames above −60 dB. bandLevelDb and sideToMidDb
 * then reduce those sums to third-octave levels and side-to-mid ratios. collectAudioFiles gathers
 * candidate paths from a folder tree, and aggregateCurve combines the songs marked for use into a
 * mean curve, its spread and median summary figures.
 */
#include "assistant/SongAnalysis.h"

#include "assistant/AssistantTargets.h"
#include "audiofiles/AudioFileDecoder.h"
#include "audiofiles/RegularFile.h"
#include "dsp/LoudnessMeter.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace targets
{
    namespace
    {
        // All frame sizes below derive from this order; at 48 kHz one bin is 48000 / 8192 ≈ 5.86
        // Hz wide.
        constexpr int fftOrder = 13;
        constexpr int fftSize = 1 << fftOrder;  // 8192
        constexpr int hop = fftSize / 2;        // 4096, 50 % overlap
        constexpr int binCount = fftSize / 2 + 1;
        constexpr int readBlock = 65536;
        // A frame counts only when its mean mid-plus-side power per sample exceeds this; quieter
        // frames add to no spectrum, frame count or crest power sum.
        constexpr double frameFloorDb = -60.0;
        constexpr int minimumFrames = 10;
        constexpr double shortestSeconds = 10.0;
        constexpr double longestSeconds = 600.0;
        // Band levels at or below noDataDb are treated as missing by songDeviation and
        // aggregateCurve; aboveRateDb lies below it, so bands reaching beyond the file's usable
        // range count as missing too.
        constexpr float noDataDb = -130.0f;
        constexpr float aboveRateDb = -140.0f;

        // Mid and side power spectra summed over the frames loud enough to count. Mid and side are
        // transformed together as the real and imaginary part of one complex frame and separated
        // afterwards, which gives both spectra for the price of one transform.
        struct SpectrumAccumulator
        {
            // Every buffer is sized once for one frame, so adding audio never allocates; midPow
            // and sidePow start at zero and only grow.
            SpectrumAccumulator()
                : fft (fftOrder), window ((size_t) fftSize), mid ((size_t) fftSize), side ((size_t) fftSize),
                  packed ((size_t) fftSize), spectrum ((size_t) fftSize),
                  midPow ((size_t) binCount, 0.0), sidePow ((size_t) binCount, 0.0)
            {
                // Hann window; its mean square of 0.375 is one of the factors analyseSong divides
                // out when scaling the sums.
                for (int i = 0; i < fftSize; ++i)
                    window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / fftSize));
            }

            // Fills the current frame in pieces that never cross a frame boundary; n may be any
            // size, including 0, and a partial frame waits in mid and side for the next call.
            // Samples still pending after the last call are never analysed.
            void add (const float* left, const float* right, int n)
            {
                for (int i = 0; i < n;)
                {
                    const int take = std::min (n - i, fftSize - filled);

                    for (int j = 0; j < take; ++j)
                    {
                        // Mid and side are halved sum and difference, so equal left and right give
                        // a side of exactly zero.
                        mid[(size_t) (filled + j)] = (left[i + j] + right[i + j]) * 0.5f;
                        side[(size_t) (filled + j)] = (left[i + j] - right[i + j]) * 0.5f;
                    }

                    filled += take;
                    i += take;

                    if (filled == fftSize)
                        endFrame();
                }
            }

            void endFrame()
            {
                // mid² + side² equals (L² + R²) / 2, the mean power of the two channels, so the
                // floor test and the crest figure refer to the plain stereo signal.
                double energy = 0.0;

                for (int i = 0; i < fftSize; ++i)
                    energy += (double) mid[(size_t) i] * mid[(size_t) i] + (double) side[(size_t) i] * side[(size_t) i];

                // The 1e-20 keeps log10 away from zero for digital silence, which then falls far
                // below the floor.
                if (10.0 * std::log10 (energy / fftSize + 1e-20) > frameFloorDb)
                {
                    transform();
                    ++frames;
                    energySum += energy;
                    sampleCount += fftSize;
                }

                // Moving the newer half to the front keeps the 50 % overlap: the next frame needs
                // only hop new samples. This runs for quiet frames too, so skipped frames still
                // advance the analysis.
                std::copy (mid.begin() + hop, mid.end(), mid.begin());
                std::copy (side.begin() + hop, side.end(), side.begin());
                filled = fftSize - hop;
            }

            void transform()
            {
                // Mid goes into the real and side into the imaginary part; because both are real
                // signals, their spectra can be separated from the one complex result.
                for (size_t i = 0; i < (size_t) fftSize; ++i)
                    packed[i] = { window[i] * mid[i], window[i] * side[i] };

                fft.perform (packed.data(), spectrum.data(), false);

                for (int k = 0; k < binCount; ++k)
                {
                    const auto z = spectrum[(size_t) k];
                    // For real x and y packed as z = x + iy, X[k] = (Z[k] + conj Z[N−k]) / 2 and
                    // Y[k] = (Z[k] − conj Z[N−k]) / 2i; the mask maps k = 0 to bin 0 instead of
                    // the out-of-range index N. Squaring the halves gives the 0.25, and |i| = 1
                    // drops out of the side term.
                    const auto mirrored = std::conj (spectrum[(size_t) ((fftSize - k) & (fftSize - 1))]);
                    midPow[(size_t) k] += 0.25 * (double) std::norm (z + mirrored);
                    sidePow[(size_t) k] += 0.25 * (double) std::norm (z - mirrored);
                }
            }

            juce::dsp::FFT fft;
            std::vector<float> window, mid, side;
            std::vector<std::complex<float>> packed, spectrum;
            std::vector<double> midPow, sidePow;
            int filled = 0;
            int frames = 0;
            double energySum = 0.0;
            juce::int64 sampleCount = 0;
        };

        // Sums mid power over the bins inside the third octave around the band's centre, edges at
        // centre × 2^(±1/6). For a 1000 Hz band at 48 kHz the edges are 890.9 and 1122.5 Hz, so
        // bins 153 through 191 are summed. Bin 0, the DC offset, is never included.
        float bandLevelDb (const std::vector<double>& midPow, double sampleRate, int band, double scale)
        {
            const double binWidth = sampleRate / fftSize;
            const double centre = bandCentreHz (band);
            const double lo = centre * std::pow (2.0, -1.0 / 6.0);
            const double hi = centre * std::pow (2.0, 1.0 / 6.0);

            // Bands reaching above 48 % of the sample rate get aboveRateDb, which the curve code
            // treats as missing, instead of a level built from bins near Nyquist.
            if (hi > 0.48 * sampleRate)
                return aboveRateDb;

            const int first = std::max ((int) std::ceil (lo / binWidth), 1);
            const int last = std::min ((int) std::floor (hi / binWidth), binCount - 1);
            double e = 0.0;

            if (first <= last)
            {
                for (int k = first; k <= last; ++k)
                    e += midPow[(size_t) k];
            }
            else
            {
                // A band narrower than a bin takes its share of the nearest bin.
                const int nearest = juce::jlimit (1, binCount - 1, (int) std::round (centre / binWidth));
                // Example: a band centred at 20 Hz at 48 kHz spans 17.8 … 22.4 Hz, inside one 5.86
                // Hz bin, so first = 4 exceeds last = 3 and the band takes (22.4 − 17.8) / 5.86 ≈
                // 0.79 of bin 3.
                e = (hi - lo) * midPow[(size_t) nearest] / binWidth;
            }

            return (float) (10.0 * std::log10 (e * scale + 1e-20));
        }

        // Ratio of summed side to summed mid power over bins whose frequency lies in [lo, hi), in
        // dB; 0 dB means equal power. Both sums get 1e-20, so a range without bins or signal gives
        // 0 dB instead of a division by zero.
        float sideToMidDb (const SpectrumAccumulator& spectra, double sampleRate, double lo, double hi)
        {
            const double binWidth = sampleRate / fftSize;
            double sideSum = 0.0, midSum = 0.0;

            for (int k = 1; k < binCount; ++k)
            {
                const double f = k * binWidth;

                if (f >= lo && f < hi)
                {
                    sideSum += spectra.sidePow[(size_t) k];
                    midSum += spectra.midPow[(size_t) k];
                }
            }

            return (float) (10.0 * std::log10 ((sideSum + 1e-20) / (midSum + 1e-20)));
        }

        bool isSongFileName (const juce::String& fileName)
        {
            // dot > 0 rejects names without a dot and names whose only dot comes first, such as
            // ".wav"; the extension is matched ignoring case.
            const auto dot = fileName.lastIndexOfChar ('.');
            return dot > 0 && audioFile::songFileExtensions().contains (fileName.substring (dot + 1), true);
        }

        bool isFolder (const juce::File& file)
        {
            // stat follows symbolic links, so a link to a folder is walked as a folder;
            // canonicalFolder keeps such links from being walked twice.
            struct stat info {};
            return ::stat (regularFile::nativePath (file).c_str(), &info) == 0 && S_ISDIR (info.st_mode);
        }

        // The folder's identity with every link resolved, so a folder reached twice is seen as one.
        std::string canonicalFolder (const juce::File& folder)
        {
            // On an error the unresolved path serves as identity, so only its exact spelling then
            // guards against a repeat.
            std::error_code error;
            const auto canonical = std::filesystem::canonical (std::filesystem::u8path (folder.getFullPathName().toStdString()), error);
            return error ? folder.getFullPathName().toStdString() : canonical.u8string();
        }
    } // namespace

    bool analyseSong (const juce::File& file, Song& out, const std::atomic<bool>& cancel, juce::String* reason)
    {
        // Every refusal returns false through here, and out is written only after all checks pass,
        // so a refused song leaves it as it was.
        const auto refuse = [&] (const juce::String& why) {
            if (reason != nullptr)
                *reason = why;

            return false;
        };

        // The decoders' messages name the file first ("<name.ext>: <reason>"); the reason alone is given.
        const auto refuseWith = [&] (const juce::String& message) {
            const auto prefix = file.getFileName() + ": ";
            return refuse (message.startsWith (prefix) ? message.substring (prefix.length()) : message);
        };

        // Whatever decodes counts: a song whose end is missing is measured up to its cut.
        auto opened = audioFile::open (file);

        if (opened.decoder == nullptr)
            return refuseWith (opened.error);

        auto& decoder = *opened.decoder;
        const double fs = decoder.sampleRate;

        // A zero, negative, NaN or infinite rate would make the length and the band frequencies
        // meaningless, so such a file is refused before reading.
        if (! (fs > 0.0) || ! std::isfinite (fs))
            return refuse (audioFile::texts::unknownFormat());

        // Reading stops after 600 s: at 44.1 kHz that is 26,460,000 samples per channel.
        const auto length = (juce::int64) (fs * longestSeconds);
        SpectrumAccumulator spectra;
        auto meter = std::make_unique<LoudnessMeter>();
        meter->prepare (fs);
        juce::AudioBuffer<float> block (2, readBlock);
        float peak = 0.0f;
        juce::int64 position = 0;

        while (position < length)
        {
            // Cancel is polled once per block, so it takes effect within 65536 samples; the empty
            // reason marks the refusal as a cancel.
            if (cancel.load())
                return refuse ({});

            auto* left = block.getWritePointer (0);
            auto* right = block.getWritePointer (1);
            // Each read asks for at most the samples left before the limit, so position never
            // passes length.
            const int n = decoder.read (left, right, (int) std::min ((juce::int64) readBlock, length - position));

            // A short or failed read ends the loop; whatever was read so far is still measured.
            if (n <= 0)
                break;

            // Non-finite samples are zeroed before any measurement; a single NaN would otherwise
            // spoil the meter, the peak and the power sums.
            audioFile::silenceNonFinite (left, n);
            audioFile::silenceNonFinite (right, n);

            meter->process (left, right, n);

            // Sample peak over both channels, used only for crest; the true peak comes from the
            // meter.
            for (int i = 0; i < n; ++i)
                peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));

            spectra.add (left, right, n);
            position += n;
        }

        // Checks run in this order: nothing decoded, then under 10 s, then too few loud frames;
        // the later two append the cut-off note when the file ended early.
        if (position == 0)
            return refuseWith (audioFile::nothingDecodedMessage (file, decoder));

        const auto cutOff = audioFile::lengthNote (decoder);

        if (position < (juce::int64) (fs * shortestSeconds))
            return refuse (SongTexts::withCutOff (SongTexts::tooShort(), cutOff));

        if (spectra.frames < minimumFrames)
            return refuse (SongTexts::withCutOff (SongTexts::tooQuiet(), cutOff));

        // Turns summed bin power into a mean per frame: divided by the frame count, by N² for the
        // unnormalised transform, by 0.375, the Hann window's mean square, and by a further 0.25.
        const double scale = 1.0 / ((double) spectra.frames * fftSize * fftSize * 0.375 * 0.25);

        for (int band = 0; band < bandCurveSize; ++band)
            out.bandDb[(size_t) band] = bandLevelDb (spectra.midPow, fs, band, scale);

        // The ranges meet at 150 Hz and 3 kHz; bins below 20 Hz or at 20 kHz and above count in
        // none.
        out.sideToMid[0] = sideToMidDb (spectra, fs, 20.0, 150.0);
        out.sideToMid[1] = sideToMidDb (spectra, fs, 150.0, 3000.0);
        out.sideToMid[2] = sideToMidDb (spectra, fs, 3000.0, 20000.0);

        out.lufs = meter->integratedLufs;
        out.lra = meter->loudnessRange;
        // A true peak of zero, as in digital silence, would give −∞ dB; it and anything below −120
        // dB become −120.
        out.truePeak = meter->truePeak > 0.0f ? std::max (-120.0f, 20.0f * std::log10 (meter->truePeak)) : -120.0f;
        // Sample peak in dB minus the mean power of the counted frames in dB: a peak of 1.0 (0 dB)
        // over a mean power of 0.01 (−20 dB) gives 20 dB. Samples of frames below the floor reach
        // the peak but not the mean.
        out.crest = (float) (20.0 * std::log10 (peak + 1e-9)
                             - 10.0 * std::log10 (spectra.energySum / (double) std::max<juce::int64> (spectra.sampleCount, 1) + 1e-20));

        out.name = file.getFileNameWithoutExtension();
        out.path = file.getFullPathName();

        if (reason != nullptr)
            *reason = cutOff;

        return true;
    }

    juce::StringArray collectAudioFiles (const juce::File& folderOrFile, const std::atomic<bool>* cancel, int* leftOut)
    {
        juce::StringArray paths;

        // leftOut is zeroed first, so every early return reports no songs beyond the limit.
        if (leftOut != nullptr)
            *leftOut = 0;

        // A path that is a file is judged by its name alone and never walked; a non-song file
        // yields an empty list.
        if (folderOrFile.existsAsFile())
        {
            if (isSongFileName (folderOrFile.getFileName()))
                paths.add (folderOrFile.getFullPathName());

            return paths;
        }

        if (! folderOrFile.isDirectory())
            return paths;

        // walked holds canonical folder identities; a failed insert means the folder was already
        // listed through a link or a repeated path.
        std::set<std::string> walked;
        juce::Array<juce::File> pending { folderOrFile };

        // The whole folder is walked: the first songs by name may lie in the last folder listed.
        while (! pending.isEmpty() && ! (cancel != nullptr && cancel->load()))
        {
            // Taking from the end makes this a depth-first walk; the order does not matter,
            // because the result is sorted afterwards.
            const auto folder = pending.removeAndReturn (pending.size() - 1);

            if (! walked.insert (canonicalFolder (folder)).second)
                continue;

            // Listed by the names' bytes: a name that is not UTF-8 (Latin-1 from an old share) is
            // read as Latin-1, which the decoders find again, instead of a changed name that names
            // no file.
            for (const auto& name : regularFile::listNames (folder))
            {
                // Skipping dot names also skips hidden folders, so nothing below them is walked.
                if (name.startsWithChar ('.'))
                    continue;

                const juce::File entry (folder.getFullPathName() + juce::File::getSeparatorString() + name);

                if (isFolder (entry))
                    pending.add (entry);
                else if (isSongFileName (name))
                    paths.add (entry.getFullPathName());
            }
        }

        // compareNatural ignores case, so "song.wav" and "Song.wav" compare equal; the exact-text
        // tie-break gives them a fixed order and keeps the ordering strict as std::sort needs.
        std::sort (paths.begin(), paths.end(), [] (const juce::String& a, const juce::String& b) {
            const int order = a.compareNatural (b);
            return order != 0 ? order < 0 : a < b;
        });

        // Example: 250 songs found give leftOut = 50 and keep the first 200.
        if (leftOut != nullptr)
            *leftOut = std::max (0, paths.size() - maxSongsPerFolder);

        paths.removeRange (maxSongsPerFolder, paths.size());
        return paths;
    }

    float median (std::vector<float> values)
    {
        if (values.empty())
            return 0.0f;

        std::sort (values.begin(), values.end());
        // Example: {3, 1, 2, 5} sorts to {1, 2, 3, 5}, middle is 2, so the result is (2 + 3) / 2 =
        // 2.5. The vector is taken by value, so the caller's order is untouched.
        const size_t middle = values.size() / 2;

        if (values.size() % 2 == 1)
            return values[middle];

        return (values[middle - 1] + values[middle]) * 0.5f;
    }

    float songDeviation (const Curve& curve, const Song& song)
    {
        const auto normalised = normaliseCurve (song.bandDb);
        double sum = 0.0;
        int count = 0;

        for (int i = 0; i < bandCurveSize; ++i)
        {
            const double centre = bandCentreHz (i);

            // Skips bands outside 40 … 16000 Hz and bands whose raw level is at or below noDataDb
            // or NaN; the negated comparison catches NaN because every comparison with it is
            // false.
            if (centre < 40.0 || centre > 16000.0 || ! (song.bandDb[(size_t) i] > noDataDb))
                continue;

            // The test uses the raw level but the difference uses the normalised one, so curveDb
            // must hold normalised values, as aggregateCurve stores them.
            const double difference = normalised[(size_t) i] - curve.curveDb[(size_t) i];
            sum += difference * difference;
            ++count;
        }

        // Example: differences of 1, −2 and 2 dB give sqrt(9 / 3) ≈ 1.73 dB.
        return count > 0 ? (float) std::sqrt (sum / count) : 0.0f;
    }

    void aggregateCurve (Curve& curve)
    {
        std::vector<const Song*> used;

        for (const auto& song : curve.songs)
            if (song.use)
                used.push_back (&song);

        // songCount counts songs in use, not songs stored.
        curve.songCount = (int) used.size();
        curve.curveDb.fill (0.0f);
        curve.spreadDb.fill (0.0f);

        if (used.empty())
            return;

        std::vector<BandCurve> normalised;

        for (const auto* song : used)
            normalised.push_back (normaliseCurve (song->bandDb));

        // Marks bands with at least one measured song, so the gap filling below copies only from
        // measured bands, never from filled ones.
        bool hasData[bandCurveSize] {};

        for (int i = 0; i < bandCurveSize; ++i)
        {
            double sum = 0.0;
            std::vector<double> values;

            for (size_t s = 0; s < used.size(); ++s)
            {
                // Whether a song contributes to a band is decided on its raw level, while the
                // value averaged is its normalised level.
                if (used[s]->bandDb[(size_t) i] > noDataDb)
                {
                    values.push_back (normalised[s][(size_t) i]);
                    sum += values.back();
                }
            }

            if (values.empty())
                continue;

            hasData[i] = true;
            const double mean = sum / (double) values.size();
            curve.curveDb[(size_t) i] = (float) mean;

            // Sample standard deviation with n − 1; with one contributing song the spread stays 0.
            // Example: values 1 and 3 give mean 2 and spread sqrt(2 / 1) ≈ 1.41.
            if (values.size() >= 2)
            {
                double squares = 0.0;

                for (const double v : values)
                    squares += (v - mean) * (v - mean);

                curve.spreadDb[(size_t) i] = (float) std::sqrt (squares / (double) (values.size() - 1));
            }
        }

        // Bands without data borrow from the nearest band with data, the lower one first.
        for (int i = 0; i < bandCurveSize; ++i)
        {
            if (hasData[i])
                continue;

            // Distances grow outward so the nearest measured band wins, below before above at
            // equal distance; e.g. bands 0 and 1 empty and band 2 measured both copy band 2. With
            // no measured band at all, every band stays 0.
            for (int distance = 1; distance < bandCurveSize; ++distance)
            {
                const int below = i - distance, above = i + distance;
                const int source = below >= 0 && hasData[below] ? below
                                 : above < bandCurveSize && hasData[above] ? above : -1;

                if (source >= 0)
                {
                    curve.curveDb[(size_t) i] = curve.curveDb[(size_t) source];
                    curve.spreadDb[(size_t) i] = curve.spreadDb[(size_t) source];
                    break;
                }
            }
        }

        // Each summary figure is the median of one field over the songs in use, so a single
        // outlying song cannot pull it far.
        const auto medianOf = [&used] (auto field)
        {
            std::vector<float> values;

            for (const auto* song : used)
                values.push_back (field (*song));

            return median (std::move (values));
        };

        curve.lufs = medianOf ([] (const Song& s) { return s.lufs; });
        curve.lra = medianOf ([] (const Song& s) { return s.lra; });
        curve.truePeak = medianOf ([] (const Song& s) { return s.truePeak; });
        curve.crest = medianOf ([] (const Song& s) { return s.crest; });

        for (int k = 0; k < 3; ++k)
            curve.sideToMid[k] = medianOf ([k] (const Song& s) { return s.sideToMid[k]; });
    }
} // namespace targets
