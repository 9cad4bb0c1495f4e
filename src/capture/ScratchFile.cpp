/*
 * Takes a file from its scratch name to its final one: create, then the writing, then publish. Two
 * members carry the state: fd is -1 once closed, and scratchPath is empty when there is nothing to
 * remove. The scratch name is noted with leftovers while it exists and forgotten once it is
 * renamed or unlinked.
 */
#include "ScratchFile.hpp"

#include "Leftovers.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

const char* const uniquePart = ".XXXXXX";  // mkostemps' six letters

}  // namespace

ScratchFile::~ScratchFile()
{
    if (fd >= 0)
        close(fd);
    if (!scratchPath.empty()) {
        unlink(scratchPath.c_str());
        leftovers::forgetFile(scratchPath);
    }
}

bool ScratchFile::create(const std::string& finalName, const std::string& suffix, std::string& error)
{
    target = finalName;
    std::error_code problem;
    const std::filesystem::path absolute = std::filesystem::absolute(finalName, problem);
    if (problem) {
        error = "cannot write " + finalName + ": " + problem.message();
        return false;
    }
    std::string name = absolute.string() + uniquePart + suffix;
    // mkostemps fills in the six letters inside name itself and needs the suffix length to find
    // them: 8 for ".partial".
    fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + finalName + ": " + std::strerror(errno);
        return false;
    }
    // umask can only be read by setting it, so it is put back at once; a mask of 022 gives 0644.
    const mode_t mask = umask(0);  // a finished file as any other, not mkostemps' private 0600
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    // Set only after success, so a failed create leaves the destructor nothing to unlink.
    scratchPath = name;
    leftovers::noteFile(scratchPath);
    return true;
}

bool ScratchFile::writeWhole(const char* bytes, std::size_t size, std::string& error)
{
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so it is reported as a full disk.
        if (written <= 0) {
            error = "cannot write " + target + ": " + std::strerror(written < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    const int synced = fsync(fd);
    const int closed = close(fd);
    // Cleared before the results are looked at, so that the destructor cannot close the descriptor
    // a second time.
    fd = -1;
    if (synced != 0 || closed != 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ScratchFile::publish(std::string& error)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    if (std::rename(scratchPath.c_str(), target.c_str()) != 0) {
        error = "cannot rename " + scratchPath + " to " + target + ": " + std::strerror(errno);
        return false;
    }
    leftovers::forgetFile(scratchPath);
    // The scratch name is gone after the rename; after a failed one it stays set and the
    // destructor removes the file.
    scratchPath.clear();
    return true;
}
