#pragma once

#include <juce_core/juce_core.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a folder look like another local user's: hands it to the user "nobody". Only root may;
// the tests that need it skip themselves otherwise.
inline bool giveToNobody (const juce::File& entry)
{
    const auto* nobody = ::getpwnam ("nobody");
    return nobody != nullptr && ::geteuid() != nobody->pw_uid
           && ::lchown (entry.getFullPathName().toRawUTF8(), nobody->pw_uid, nobody->pw_gid) == 0;
}

inline bool isOwnedByNobody (const juce::File& entry)
{
    const auto* nobody = ::getpwnam ("nobody");
    struct stat info {};
    return nobody != nullptr && ::lstat (entry.getFullPathName().toRawUTF8(), &info) == 0 && info.st_uid == nobody->pw_uid;
}

inline int modeOf (const juce::File& entry)
{
    struct stat info {};
    return ::lstat (entry.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}
