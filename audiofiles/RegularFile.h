#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

// Opening a file that a user or another program named, without ever blocking on it: a named pipe,
// a socket or a device would stall the reading thread (a pipe's open waits for a writer), so
// anything that is not a regular file is refused before it is opened, with a German reason.
namespace regularFile
{
    /** The bytes of the path as the file system knows it. A name that is not UTF-8 (Latin-1 from
        an old share) is read as Latin-1 by listNames, one character a byte; such a name is given
        back as those bytes where the UTF-8 spelling names nothing. Asks the file system only
        about names with characters from U+0080 to U+00FF. */
    std::string nativePath (const juce::File& file);

    /** A name as the file system gives it, read as UTF-8 or, where it is not UTF-8, as Latin-1;
        nativePath finds it again. */
    juce::String nameFromBytes (const char* name);

    /** The names in a folder (without "." and ".."), each read by nameFromBytes. Empty when the
        folder cannot be read. */
    juce::StringArray listNames (const juce::File& folder);

    /** "<name.ext>: <reason>" when the path is not a regular file (missing, a folder, a pipe, a
        socket, a device); empty for a regular file. Asks the file system only, never opens. */
    juce::String refusal (const juce::File& file);

    /** A read stream on the path that is known to be a regular file: the check is repeated on
        the opened descriptor, so a path swapped for a pipe in between is refused as well.
        Nullptr with error set when the file is refused or cannot be opened. */
    std::unique_ptr<juce::InputStream> open (const juce::File& file, juce::String& error);

    /** The last position a reader asked the stream to move to (see open); −1 for another stream.
        Uncompressed readers move to the start of the frames they read, which tells where the
        audio data begins. */
    juce::int64 lastSeekTarget (const juce::InputStream& stream);

    /** The stream's file descriptor for a decoder that reads it itself; −1 for another stream. */
    int descriptor (const juce::InputStream& stream);

    namespace texts
    {
        inline juce::String missing() { return "nicht gefunden"; }
        inline juce::String unreadable() { return "nicht lesbar"; }
        inline juce::String folder() { return "ist ein Ordner, keine Datei"; }
        inline juce::String pipe() { return "ist eine Pipe, keine Datei"; }
        inline juce::String socket() { return "ist ein Socket, keine Datei"; }
        inline juce::String device() { return juce::String::fromUTF8 ("ist ein Gerät, keine Datei"); }
        inline juce::String other() { return juce::String::fromUTF8 ("keine gewöhnliche Datei"); }
    } // namespace texts

    /** "<name.ext>: <reason>", the form of every file message. */
    inline juce::String message (const juce::File& file, const juce::String& reason)
    {
        return file.getFileName() + ": " + reason;
    }
} // namespace regularFile
