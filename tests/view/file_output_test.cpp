// Files written whole (file_output.h): a regular file is replaced by a new
// one renamed over it, or left as it was when anything fails; a device, a
// FIFO and the file standard output writes to are written in place and
// stay what they are; a symbolic link is followed and stays a link.
//
// The devices are made here with mknod, with the numbers of /dev/null and
// /dev/full (where mknod is refused, as for a user without the right, those
// cases are skipped): were the rule broken, the rename would replace a
// node of this directory, never one of /dev.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "file_output.h"
#include "scratch_dir.h"

namespace {

using WholeFile = ScratchDir;

const std::string bytes = "the new picture\n";

std::string error_text(const std::string& path, int error)
{
    return "cannot write '" + path + "': " + std::strerror(error);
}

struct stat status_of(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST_F(WholeFile, NewAndReplacedFiles)
{
    const mode_t mask = umask(0);
    umask(mask);

    // A new file: the bytes, the mode of a plain new file, nothing else.
    const std::string path = dir_ + "/new.png";
    ASSERT_EQ(write_whole_file(path, bytes.data(), bytes.size()), "");
    EXPECT_EQ(contents(path), bytes);
    EXPECT_EQ(status_of(path).st_mode & 07777, 0666 & ~mask);

    // An old file is replaced by another (a reader that has the old one
    // open keeps reading it whole), whose permission bits are the old ones.
    const std::string old = dir_ + "/old.png";
    put(old, "an old picture, longer than the new one\n");
    ASSERT_EQ(chmod(old.c_str(), 0640), 0);
    const ino_t before = status_of(old).st_ino;
    ASSERT_EQ(write_whole_file(old, bytes.data(), bytes.size()), "");
    EXPECT_EQ(contents(old), bytes);
    EXPECT_NE(status_of(old).st_ino, before);
    EXPECT_EQ(status_of(old).st_mode & 07777, 0640u);

    // Nothing written is nothing, not a missing file.
    const std::string empty = dir_ + "/empty";
    ASSERT_EQ(write_whole_file(empty, "", 0), "");
    EXPECT_EQ(contents(empty), "");
    EXPECT_EQ(entries(), (std::vector<std::string>{"empty", "new.png", "old.png"}));
}

// The link stays a link and its target gets the bytes, through a chain of
// links, relative and absolute, and to a name that does not exist yet.
TEST_F(WholeFile, SymbolicLinksAreFollowed)
{
    ASSERT_EQ(mkdir((dir_ + "/pictures").c_str(), 0700), 0);
    const std::string target = dir_ + "/pictures/view.png";
    put(target, "old");
    ASSERT_EQ(symlink("pictures/view.png", (dir_ + "/relative").c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "/relative").c_str(), (dir_ + "/absolute").c_str()), 0);
    ASSERT_EQ(symlink("pictures/later.png", (dir_ + "/dangling").c_str()), 0);

    for (const char* link : {"relative", "absolute"}) {
        SCOPED_TRACE(link);
        const std::string path = dir_ + "/" + link;
        const std::string text = bytes + link;
        ASSERT_EQ(write_whole_file(path, text.data(), text.size()), "");
        EXPECT_TRUE(S_ISLNK(status_of(path).st_mode));
        EXPECT_EQ(contents(target), text);
    }
    ASSERT_EQ(write_whole_file(dir_ + "/dangling", bytes.data(), bytes.size()), "");
    EXPECT_TRUE(S_ISLNK(status_of(dir_ + "/dangling").st_mode));
    EXPECT_EQ(contents(dir_ + "/pictures/later.png"), bytes);
    EXPECT_EQ(entries(), (std::vector<std::string>{"absolute", "dangling", "pictures", "relative"}));
    EXPECT_EQ(entries("pictures"), (std::vector<std::string>{"later.png", "view.png"}));
}

// Devices with the numbers of /dev/null (takes everything) and /dev/full
// (every write fails with ENOSPC): written in place, still the same
// devices afterwards.
TEST_F(WholeFile, DevicesAreWrittenInPlace)
{
    const std::string null = dir_ + "/null", full = dir_ + "/full";
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 || mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod: " << std::strerror(errno);
    EXPECT_EQ(write_whole_file(null, bytes.data(), bytes.size()), "");
    EXPECT_EQ(write_whole_file(full, bytes.data(), bytes.size()), error_text(full, ENOSPC));
    ASSERT_EQ(symlink("full", (dir_ + "/link").c_str()), 0);
    EXPECT_EQ(write_whole_file(dir_ + "/link", bytes.data(), bytes.size()), error_text(dir_ + "/link", ENOSPC));
    for (const auto& [path, minor] : {std::pair{null, 3u}, std::pair{full, 7u}}) {
        const struct stat st = status_of(path);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << path;
        EXPECT_EQ(minor(st.st_rdev), minor) << path;
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"full", "link", "null"}));
}

// A FIFO is written in place for the reader at its other end (opened
// first, without waiting for a writer).
TEST_F(WholeFile, FifoIsWrittenInPlace)
{
    const std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(write_whole_file(fifo, bytes.data(), bytes.size()), "");
    char buffer[256];
    const ssize_t n = read(reader, buffer, sizeof buffer);
    close(reader);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), bytes);
    EXPECT_TRUE(S_ISFIFO(status_of(fifo).st_mode));
    EXPECT_EQ(entries(), std::vector<std::string>{"fifo"});
}

// Standard output sent to a file, and /dev/stdout as the target: the bytes
// come after what the stream held and before what follows, in the same
// file, which is not replaced.
TEST_F(WholeFile, StandardOutputFileIsWrittenThroughItsStream)
{
    const std::string out = dir_ + "/out.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(3);
        std::fputs("before\n", stdout);  // still in the stream's buffer
        const std::string error = write_whole_file("/dev/stdout", bytes.data(), bytes.size());
        std::fputs("after\n", stdout);
        std::fflush(stdout);
        _exit(error.empty() ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(out), "before\n" + bytes + "after\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
}

// The file system runs full halfway (here: the file size limit): the
// message names the file and the reason, the old file is whole, and no new
// file is left beside it.
TEST_F(WholeFile, FailedWriteKeepsTheOldFile)
{
    const std::string path = dir_ + "/keep.png";
    put(path, "the picture from before");
    const std::string large(100000, 'x');
    EXPECT_EQ(with_file_size_limit(4096, [&] { return write_whole_file(path, large.data(), large.size()); }),
              error_text(path, EFBIG));
    EXPECT_EQ(contents(path), "the picture from before");
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.png"});
}

// Opened before the work, then the work fails or never ends: the new file
// goes, the old one stays; the reason given is the caller's.
TEST_F(WholeFile, AbandonedOrUncommittedLeavesTheOldFile)
{
    const std::string path = dir_ + "/keep.svg";
    put(path, "old");
    {
        whole_file file;
        ASSERT_EQ(file.open(path), "");
        EXPECT_EQ(entries().size(), 2u);  // the new file is there from the start
        EXPECT_EQ(file.abandon("the picture could not be made"),
                  "cannot write '" + path + "': the picture could not be made");
    }
    {
        whole_file file;
        ASSERT_EQ(file.open(path), "");
    }
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.svg"});
}

// What cannot be written is said before any work, with the system's reason.
TEST_F(WholeFile, UnwritablePlacesAreReportedAtOpen)
{
    ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0700), 0);
    put(dir_ + "/file", "x");
    const struct {
        std::string path;
        int error;
    } rows[] = {
        {"", ENOENT},
        {dir_ + "/missing/view.png", ENOENT},
        {dir_ + "/sub", EISDIR},
        {dir_ + "/sub/", EISDIR},
        {dir_ + "/file/view.png", ENOTDIR},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        whole_file file;
        EXPECT_EQ(file.open(row.path), error_text(row.path, row.error));
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"file", "sub"}));

    // Without the superuser's rights: a directory that may not be written
    // (neither a new file nor one replacing an old file can be made there),
    // and a file that may not be written in a directory that may.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    const std::string locked = dir_ + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0777), 0);
    put(locked + "/old.png", "old");
    ASSERT_EQ(chmod((locked + "/old.png").c_str(), 0666), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    const std::string open_dir = dir_ + "/open";
    ASSERT_EQ(mkdir(open_dir.c_str(), 0777), 0);
    ASSERT_EQ(chmod(open_dir.c_str(), 0777), 0);
    put(open_dir + "/read-only.png", "old");
    ASSERT_EQ(chmod((open_dir + "/read-only.png").c_str(), 0444), 0);
    for (const std::string& path : {locked + "/new.png", locked + "/old.png", open_dir + "/read-only.png"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(as_nobody([&] { return write_whole_file(path, bytes.data(), bytes.size()); }),
                  error_text(path, EACCES));
    }
    EXPECT_EQ(contents(locked + "/old.png"), "old");
    EXPECT_EQ(contents(open_dir + "/read-only.png"), "old");
    EXPECT_EQ(entries("locked"), std::vector<std::string>{"old.png"});
    EXPECT_EQ(entries("open"), std::vector<std::string>{"read-only.png"});
}

}  // namespace
