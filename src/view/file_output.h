// A file written whole or not at all: the pictures of nucleus-find (the
// PNG view, the SVG orbit plot) go through it.
//
// The bytes go to a new file beside the target, which is renamed over the
// target only once every byte has reached the disc; a run that fails or is
// stopped halfway leaves an existing file as it was.  Some targets must not
// be replaced, and are written in place instead:
//   - a target that is not a regular file (a device such as /dev/null or
//     /dev/full, a FIFO, /dev/stdout on a terminal or a pipe): a rename
//     would put a plain file where the device node stands;
//   - the very file that standard output or standard error is writing to
//     (/dev/stdout or /dev/fd/1 with standard output sent to a file): the
//     bytes go through that descriptor, after what the stream holds, so
//     that nothing written to it before or after is cut off.
// A symbolic link is followed: the file it names is replaced, the link
// stays.  A file that is replaced keeps its permission bits; a new one gets
// 0666 less the umask, as a plain fopen(path, "w") would.
#ifndef VIEW_FILE_OUTPUT_H
#define VIEW_FILE_OUTPUT_H

#include <cstddef>
#include <cstdio>
#include <string>

class whole_file {
public:
    whole_file() = default;
    ~whole_file();  // an uncommitted new file is removed
    whole_file(const whole_file&) = delete;
    whole_file& operator=(const whole_file&) = delete;

    // Makes the new file (or opens the target in place).  Returns "" or
    // "cannot write 'PATH': REASON", REASON the system's text for the error.
    // Done before the work whose result it is, so that a place that cannot
    // be written is known at once.
    std::string open(const std::string& path);

    // Writes the bytes, flushes them to the disc and puts the file in
    // place.  Returns "" or the message as above; on failure an existing
    // target is untouched (when written in place: holds what got there).
    std::string commit(const void* data, std::size_t size);
    std::string commit(const std::string& bytes) { return commit(bytes.data(), bytes.size()); }

    // Gives the file up, for a reason of the caller's (the bytes could not
    // be made): an existing target stays as it was.  Returns the message
    // "cannot write 'PATH': REASON".
    std::string abandon(const std::string& reason);

private:
    std::string failure(int error) const;
    void discard();

    std::string path_;       // as given, for the messages
    std::string target_;     // the file replaced (the link's target for a link)
    std::string temporary_;  // the new file beside it; empty when in place
    std::FILE* stream_ = nullptr;  // the standard stream written through, flushed first
    int fd_ = -1;
};

// open and commit in one.
std::string write_whole_file(const std::string& path, const void* data, std::size_t size);

#endif
