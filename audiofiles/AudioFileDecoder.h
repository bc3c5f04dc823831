#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>

// Decoding a song file front to back into two float channels, as far as it decodes. A file whose
// end is missing gives the audio that arrived; a header that promises more than the file holds is
// never trusted. WAV and AIFF go through JUCE's readers (their length checked against the bytes
// there are), FLAC through libFLAC, MP3 through libmpg123 (which also drops the encoder delay and
// padding that the file declares) and Ogg Vorbis through libvorbisfile. A stream that changes its
// format midway (a chained Ogg file, MP3 files joined end to end) gives every part in the first
// part's layout and rate, so its length and pitch hold (see PartConformer).
namespace audioFile
{
    class Decoder
    {
    public:
        virtual ~Decoder() = default;

        /** Decodes up to n frames into left and right (a mono file on both; of more channels the
            front left and front right, by the channel order of the format); returns the frames
            written, fewer than n only at the end of the stream. Blocks while the file's bytes are read. */
        int read (float* left, float* right, int n);

        /** The stream has ended before the frames its header promised (a file cut off, or one that
            stopped decoding); false as long as its end has not been read. */
        bool endedShort() const noexcept { return reachedEnd && declaredFrames > 0 && framesRead < declaredFrames; }

        double sampleRate = 0.0;         // the first part's, which every frame read is at
        int channels = 0;                // the first part's
        juce::int64 declaredFrames = -1; // what the header promises; −1 when it does not say
        juce::int64 unstatedLength = -1; // a header left unfinished (no length): the frames the file holds
        bool readFailed = false;         // the end came from a read or decoding error
        juce::int64 framesRead = 0;      // frames read so far

    protected:
        /** The format's own decoding behind read: fewer than n frames only at the end. */
        virtual int decode (float* left, float* right, int n) = 0;

    private:
        bool reachedEnd = false;
    };

    struct Opened
    {
        std::unique_ptr<Decoder> decoder;
        juce::String error; // "<name.ext>: <reason>" when decoder is null
    };

    /** The extensions open() reads, lower case and without the dot: the one list behind every
        dialog, dropped-file check, folder scan and bridge request that takes song files. */
    const juce::StringArray& songFileExtensions();

    /** The formats behind those extensions as users know them: WAV, AIFF, FLAC, MP3, OGG. */
    const juce::StringArray& songFormatNames();

    /** True when the file's name ends in one of those extensions, in any letter case. Asks
        nothing of the file system. */
    bool hasSongFileExtension (const juce::File& file);

    /** Opens the file for decoding by its extension (wav, aif, aiff, aifc, flac, mp3, ogg). Refuses,
        with the reason, what is not a regular file (before opening it), what cannot be opened,
        an empty file (no audio) and what no decoder reads. */
    Opened open (const juce::File& file);

    /** The message for a file that gave no frames at all: cut off when its header promised
        audio, unreadable after a read error, otherwise without audio. */
    juce::String nothingDecodedMessage (const juce::File& file, const Decoder& decoder);

    /** For a stream that ended short (see Decoder::endedShort): "abgeschnitten, nur 0:01 von
        0:15", the time read against the time promised; for a header left unfinished (see
        Decoder::unstatedLength): "Dateikopf ohne Längenangabe, Länge aus der Datei: 0:12"; empty
        otherwise. Whoever uses what decoded shows it beside the file, so a song cut off, or one
        whose length only the file tells, is never taken without a word. */
    juce::String lengthNote (const Decoder& decoder);

    namespace texts
    {
        inline juce::String unknownFormat() { return "kein lesbares Audioformat"; }
        inline juce::String noAudio() { return juce::String::fromUTF8 ("enthält keine Audiodaten"); }
        inline juce::String cutOff() { return juce::String::fromUTF8 ("abgeschnitten, keine Audiodaten enthalten"); }
        inline juce::String cutOffAfter (const juce::String& heard, const juce::String& promised)
        {
            return "abgeschnitten, nur " + heard + " von " + promised;
        }
        inline juce::String noLengthStated (const juce::String& fileLength)
        {
            return juce::String::fromUTF8 ("Dateikopf ohne Längenangabe, Länge aus der Datei: ") + fileLength;
        }
        /** "cut.wav (abgeschnitten, nur 0:01 von 0:15)"; the name alone without a note. */
        inline juce::String nameWithNote (const juce::String& name, const juce::String& note)
        {
            return note.isEmpty() ? name : name + " (" + note + ")";
        }
        /** The name and the note of a text nameWithNote made ("cut.wav" and "abgeschnitten, nur
            0:01 von 0:15"); a text without a cut-off note at its end is all name. */
        inline std::pair<juce::String, juce::String> nameAndNote (const juce::String& shown)
        {
            const int opening = shown.lastIndexOf (" (abgeschnitten");

            if (opening < 0 || ! shown.endsWithChar (')'))
                return { shown, {} };

            return { shown.substring (0, opening), shown.substring (opening + 2, shown.length() - 1) };
        }
    } // namespace texts

    /** Sets NaN and infinite samples (a float file may carry them) to silence, as the loudness
        meter counts them, so no measurement taken from the samples becomes non-finite. */
    void silenceNonFinite (float* samples, int n) noexcept;

    /** "<name.ext>: kein lesbares Audioformat". */
    juce::String unknownFormatMessage (const juce::File& file);

    // The decoders by format; each takes the opened stream and returns nullptr when the stream
    // is not of its format.
    std::unique_ptr<Decoder> openPcm (std::unique_ptr<juce::InputStream> stream, bool aiff);
    std::unique_ptr<Decoder> openOggVorbis (std::unique_ptr<juce::InputStream> stream);
    std::unique_ptr<Decoder> openFlac (std::unique_ptr<juce::InputStream> stream);
    std::unique_ptr<Decoder> openMp3 (std::unique_ptr<juce::InputStream> stream);
} // namespace audioFile
