#include "ScratchFile.hpp"

#include "Leftovers.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

const char* const uniquePart = ".XXXXXX";  // mkostemps' six letters

// The scratch file's name in the final name's folder: the final name with the unique part and
// the suffix after it, the final name cut short where the whole would be longer than the folder
// takes (a final name of 255 bytes is valid on most file systems; its scratch name must be too).
// The cut falls between UTF-8 characters, so that a listing still shows readable names.
std::string scratchName(const std::filesystem::path& absolute, const std::string& suffix)
{
    const std::string folder = absolute.parent_path().string();
    std::string name = absolute.filename().string();
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t added = std::strlen(uniquePart) + suffix.size();
    if (longest > 0 && name.size() + added > static_cast<std::size_t>(longest)) {
        std::size_t keep = static_cast<std::size_t>(longest) > added
                               ? static_cast<std::size_t>(longest) - added
                               : 0;
        while (keep > 0 &&
               (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)  // inside a character
            --keep;
        name.resize(keep);
    }
    return (absolute.parent_path() / name).string() + uniquePart + suffix;
}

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

bool ScratchFile::create(const std::string& finalName, const std::string& suffix,
                         std::string& error)
{
    target = finalName;
    std::error_code problem;
    const std::filesystem::path absolute = std::filesystem::absolute(finalName, problem);
    if (problem) {
        error = "cannot write " + finalName + ": " + problem.message();
        return false;
    }
    std::string name = scratchName(absolute, suffix);
    fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + finalName + ": " + std::strerror(errno);
        return false;
    }
    const mode_t mask = umask(0);  // a finished file as any other, not mkostemps' private 0600
    umask(mask);
    fchmod(fd, 0666 & ~mask);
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

bool ScratchFile::publish(std::string& error, Replace replace)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    if (replace == Replace::never) {
        // A file that took the final name while the capture ran stays: renamed only if the name
        // is still free, in one step. A file system without that kind of rename takes a hard
        // link, which never replaces either.
        int renamed =
            renameat2(AT_FDCWD, scratchPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (renamed != 0 && errno == EINVAL && link(scratchPath.c_str(), target.c_str()) == 0)
            renamed = unlink(scratchPath.c_str());
        if (renamed != 0 && errno == EEXIST) {
            error = "cannot write " + target +
                    ": a file of that name appeared during the capture; --force replaces it";
            return false;
        }
        if (renamed != 0) {
            error = "cannot rename " + scratchPath + " to " + target + ": " + std::strerror(errno);
            return false;
        }
    } else if (std::rename(scratchPath.c_str(), target.c_str()) != 0) {
        error = "cannot rename " + scratchPath + " to " + target + ": " + std::strerror(errno);
        return false;
    }
    leftovers::forgetFile(scratchPath);
    scratchPath.clear();
    return true;
}
