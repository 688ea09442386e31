#include "file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The file a chain of symbolic links ends at (the path itself when it is
// no link), each relative link read against the directory that holds it.
// A link to a name that does not exist yet ends at that name, so that the
// file is made where the link points.
std::string link_target(const std::string& path)
{
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) return at;
        const std::string next(buffer, static_cast<std::size_t>(n));
        const std::size_t slash = at.rfind('/');
        at = next[0] == '/' || slash == std::string::npos ? next : at.substr(0, slash + 1) + next;
    }
    return at;  // a loop: the open beside it reports it
}

// The standard stream (stdout or stderr) whose descriptor writes to the
// regular file st, or null.
std::FILE* standard_stream_of(const struct stat& st)
{
    const int fds[2] = {STDOUT_FILENO, STDERR_FILENO};
    std::FILE* const streams[2] = {stdout, stderr};
    for (int i = 0; i < 2; ++i) {
        struct stat own;
        if (::fstat(fds[i], &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino) return streams[i];
    }
    return nullptr;
}

mode_t creation_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

whole_file::~whole_file() { discard(); }

void whole_file::discard()
{
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    fd_ = -1;
    temporary_.clear();
}

std::string whole_file::failure(int error) const
{
    return "cannot write '" + path_ + "': " + std::strerror(error != 0 ? error : EIO);
}

std::string whole_file::open(const std::string& path)
{
    discard();
    path_ = path;
    stream_ = nullptr;
    if (path.empty()) return failure(ENOENT);
    if (path.back() == '/') return failure(EISDIR);

    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device, a FIFO, a directory (which the open refuses): in place.
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        return fd_ < 0 ? failure(errno) : "";
    }
    if (exists) {
        if (std::FILE* stream = standard_stream_of(st)) {
            fd_ = ::dup(::fileno(stream));
            if (fd_ < 0) return failure(errno);
            stream_ = stream;
            return "";
        }
    }

    target_ = link_target(path);
    // A file the user may not write is not replaced either.
    if (exists && ::access(target_.c_str(), W_OK) != 0) return failure(errno);
    const std::size_t slash = target_.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    // A long name would make the new one too long for the directory.
    const std::string base = (slash == std::string::npos ? target_ : target_.substr(slash + 1)).substr(0, 200);
    std::string name = directory + "." + base + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return failure(errno);
    fd_ = fd;
    temporary_ = name;
    // mkostemp makes the file for its owner alone.
    if (::fchmod(fd_, exists ? (st.st_mode & 07777) : creation_mode()) != 0) {
        const int error = errno;
        discard();
        return failure(error);
    }
    return "";
}

std::string whole_file::commit(const void* data, std::size_t size)
{
    if (fd_ < 0) return failure(EBADF);
    int error = 0;
    // What the stream holds goes first, in the order it was written.
    if (stream_ && std::fflush(stream_) != 0) error = errno;
    const char* p = static_cast<const char*>(data);
    for (std::size_t left = size; error == 0 && left > 0;) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // On the disc before the rename, so that a crash cannot leave an empty
    // file under the target's name.  Devices and pipes do not sync.
    if (error == 0 && !temporary_.empty() && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    if (::close(fd_) != 0 && error == 0 && errno != EINTR) error = errno;
    fd_ = -1;
    if (error == 0 && !temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) {
        discard();
        return failure(error);
    }
    temporary_.clear();
    return "";
}

std::string whole_file::abandon(const std::string& reason)
{
    discard();
    return "cannot write '" + path_ + "': " + reason;
}

std::string write_whole_file(const std::string& path, const void* data, std::size_t size)
{
    whole_file file;
    const std::string error = file.open(path);
    return error.empty() ? file.commit(data, size) : error;
}
