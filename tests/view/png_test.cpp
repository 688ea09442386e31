// The PNG file: read back by libpng with the picture's size and every
// pixel, written through a new file that is renamed over the target, so an
// old picture survives a failed or interrupted write; every failure named
// with the file and the system's reason.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png_read.h"
#include "scratch_dir.h"
#include "view.h"

namespace {

using PngFile = ScratchDir;

// A picture with a different value in every byte position that matters.
rgba_image pattern(int width, int height, bool opaque)
{
    rgba_image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image.pixels.push_back(static_cast<std::uint8_t>(x * 7 + y));
            image.pixels.push_back(static_cast<std::uint8_t>(y * 5 + 3));
            image.pixels.push_back(static_cast<std::uint8_t>((x ^ y) * 11));
            image.pixels.push_back(opaque ? 255 : static_cast<std::uint8_t>(x + y * 3));
        }
    return image;
}

// Noise compresses badly, so this file is large: about 4 * w * h bytes.
rgba_image noise(int width, int height)
{
    rgba_image image;
    image.width = width;
    image.height = height;
    std::uint32_t s = 12345;
    for (int i = 0; i < width * height * 4; ++i) {
        s = s * 1664525u + 1013904223u;
        image.pixels.push_back(static_cast<std::uint8_t>(s >> 24));
    }
    return image;
}

TEST_F(PngFile, ReadsBackWithItsSizeAndEveryPixel)
{
    for (const bool opaque : {true, false}) {
        SCOPED_TRACE(opaque ? "opaque" : "with alpha");
        const rgba_image image = pattern(37, 23, opaque);
        const std::string path = dir_ + "/p.png";
        ASSERT_EQ(write_png(path, image), "");
        const rgba_image back = read_png(path);
        EXPECT_EQ(back.width, 37);
        EXPECT_EQ(back.height, 23);
        EXPECT_TRUE(back.pixels == image.pixels);
    }
}

TEST_F(PngFile, ReplacesAnOldFileAndLeavesNothingElse)
{
    const std::string path = dir_ + "/view.png";
    put(path, "an old picture");
    ASSERT_EQ(write_png(path, pattern(8, 8, true)), "");
    EXPECT_TRUE(read_png(path).pixels == pattern(8, 8, true).pixels);
    EXPECT_EQ(entries(), std::vector<std::string>{"view.png"});
    // Made as a plain new file would be: 0666 less the umask.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// The disc fills up (here: the file size limit) halfway through: the
// message names the file and the reason, the old picture is whole, and no
// temporary file is left.
TEST_F(PngFile, FailedWriteKeepsTheOldPicture)
{
    const std::string path = dir_ + "/keep.png";
    put(path, "the picture from before");
    const std::string error = with_file_size_limit(4096, [&] { return write_png(path, noise(200, 200)); });
    EXPECT_EQ(error, "cannot write '" + path + "': " + std::strerror(EFBIG));
    EXPECT_EQ(contents(path), "the picture from before");
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.png"});
}

// A run killed in the middle of writing (here by the file size limit's
// signal) leaves the old picture as it was.
TEST_F(PngFile, InterruptedWriteKeepsTheOldPicture)
{
    const std::string path = dir_ + "/keep.png";
    put(path, "the picture from before");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        struct rlimit small {};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        signal(SIGXFSZ, SIG_DFL);
        write_png(path, noise(200, 200));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(contents(path), "the picture from before");
}

TEST_F(PngFile, FailuresNameTheFileAndTheReason)
{
    const std::string sub = dir_ + "/sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    const std::string file = dir_ + "/file";
    put(file, "x");
    const struct {
        std::string path;
        int error;
    } rows[] = {
        {dir_ + "/missing/view.png", ENOENT},   // no such directory
        {sub, EISDIR},                          // a directory as the target
        {sub + "/", EISDIR},
        {file + "/view.png", ENOTDIR},          // a file as the directory
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(write_png(row.path, pattern(4, 4, true)), "cannot write '" + row.path + "': " + std::strerror(row.error));
    }
    // The directory is still one, and nothing was left beside it.
    struct stat st {};
    ASSERT_EQ(stat(sub.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(entries(), (std::vector<std::string>{"file", "sub"}));
    // A picture without pixels is not written.
    rgba_image empty;
    EXPECT_EQ(write_png(dir_ + "/e.png", empty), "cannot write '" + dir_ + "/e.png': the picture has no pixels");
}

// A directory without write permission.
TEST_F(PngFile, UnwritableDirectoryIsReported)
{
    const std::string locked = dir_ + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    const std::string path = locked + "/view.png";
    const std::string error = as_nobody([&] { return write_png(path, pattern(4, 4, true)); });
    EXPECT_EQ(error, "cannot write '" + path + "': " + std::strerror(EACCES));
    EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

}  // namespace
