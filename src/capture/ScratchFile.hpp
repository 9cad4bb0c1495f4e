#pragma once

#include <string>

// A file written under a scratch name of its own beside its final name (NAME.XXXXXX.partial, made
// exclusively, so that two captures to one name never share one; NAME cut short where the folder
// takes no name that long) and renamed to the final name only once it is whole. Until then it is a
// leftover: every way out but publish removes it.
class ScratchFile {
public:
    ScratchFile() = default;
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile();

    // Makes the scratch file for finalName, ending in suffix; false with the reason if the folder
    // cannot take it.
    bool create(const std::string& finalName, const std::string& suffix, std::string& error);
    // Writes all of bytes, flushes them to the disk and closes the file; false with the reason.
    bool writeWhole(const char* bytes, std::size_t size, std::string& error);
    // Whether publish may replace a file that has the final name.
    enum class Replace { always, never };
    // Renames it to its final name; with Replace::never, false with the reason if the name is
    // taken.
    bool publish(std::string& error, Replace replace = Replace::always);

    const std::string& path() const { return scratchPath; }  // absolute
    const std::string& finalName() const { return target; }

private:
    std::string target;
    std::string scratchPath;
    int fd = -1;
};
