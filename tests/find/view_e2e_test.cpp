// nucleus-find --view run as a user runs it: the picture of the plane read
// back with libpng, at shallow depth, for a given period and at 1e-300;
// the bad words of its options; and the rules of its file: an unwritable
// place ends the run before the search, a failed or stopped write keeps
// the old picture, a device is written in place, and a run stopped by a
// signal still draws what it found.
//
// Where the nucleus and the start point fall in the picture is worked out
// here from the framing that the manual page gives (4 sizes across, a
// disc's nucleus in the middle, a cardioid's 0.75 sizes off it along the
// size estimate), with sizes and angles from the README's table and the
// independent deep table, not from the program's output.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "find_e2e_support.h"
#include "harness.h"
#include "png_read.h"

namespace {

using namespace find_e2e;

std::string scratch_path(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/nucleus-find-view-" + std::to_string(::getpid()) + "-" + name;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names in the directory of `path` that contain its last part.
std::vector<std::string> names_beside(const std::string& path)
{
    const std::string dir = path.substr(0, path.rfind('/'));
    const std::string stem = path.substr(path.rfind('/') + 1);
    std::vector<std::string> out;
    std::FILE* ls = ::popen(("ls -a " + dir).c_str(), "r");
    if (!ls) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, ls)) {
        const std::string name(line, std::strlen(line) - 1);
        if (name.find(stem) != std::string::npos) out.push_back(name);
    }
    ::pclose(ls);
    return out;
}

// A row of components.txt: its words.
std::vector<std::string> deep_row(const std::string& name)
{
    std::ifstream in(NUCLEUS_DEEP_TABLE);
    for (std::string line; std::getline(in, line);) {
        const auto words = split_words(line);
        if (!words.empty() && words[0] == name) return words;
    }
    return {};
}

// The framing component, in units of its size: everything about the
// picture's geometry is relative to |s|, so that it holds at any depth.
struct framing {
    int width, height;
    double size_angle;   // of the size estimate s
    bool cardioid;
};

struct point {
    double x, y;
};

// The picture coordinates of a point given as (point - nucleus) / |s|.
point pixel_of(const framing& f, std::complex<double> from_nucleus)
{
    const std::complex<double> unit = std::polar(1.0, f.size_angle);
    // The view's center is the nucleus - 0.75 s for a cardioid.
    const std::complex<double> from_center = from_nucleus + (f.cardioid ? 0.75 * unit : 0.0);
    const double per_size = f.width / 4.0;  // pixels per |s|
    return {from_center.real() * per_size + 0.5 * f.width - 0.5, 0.5 * f.height - 0.5 - from_center.imag() * per_size};
}

const std::uint8_t* rgba(const rgba_image& image, int x, int y)
{
    return &image.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4];
}

struct view_row {
    const char* what;
    std::vector<std::string> words;      // besides --view and --view-size
    framing frame;
    std::complex<double> start_offset;   // (c - nucleus) / |s|
};

// The period-2 disc (center -1, size 0.5) holding -1.1 + 0.15i; the
// period-3 disc (center -0.1225611668766536 + 0.7448617666197442i, size
// 0.188914) solved for with -p from -0.09 + 0.70i; and the period-28280
// cardioid of size 1.26e-300 (julia8.in: the start point is 0.1 sizes from
// the center, at 0.3 radians from the size's own angle).
std::vector<view_row> rows()
{
    std::vector<view_row> out;
    out.push_back({"period 2", {"-1.1", "0.15"}, {96, 72, 0.0, false}, {-0.1 / 0.5, 0.15 / 0.5}});
    out.push_back({"-p 3",
                   {"-p", "3", "-0.09", "0.70"},
                   {96, 72, -1.621199, false},
                   {(-0.09 + 0.1225611668766536) / 0.188914, (0.70 - 0.7448617666197442) / 0.188914}});
    const auto j = deep_row("julia8.in");
    if (j.size() >= 13) {
        const double angle = std::stod(j[6]);
        out.push_back({"julia8.in at 1e-300", {j[9], j[10]}, {192, 144, angle, true}, std::polar(0.1, angle + 0.3)});
    }
    return out;
}

// The picture has its size, the nucleus's pixels are the interior's black,
// and the arm of the start point's cross that points away from the nucleus
// is there, in its own colour; the run's output is that of the same run
// without a picture.
TEST(FindView, NucleusInteriorAndStartPointWhereTheFramingPutsThem)
{
    const auto table = rows();
    ASSERT_EQ(table.size(), 3u) << "julia8.in missing from " << NUCLEUS_DEEP_TABLE;
    for (const view_row& row : table) {
        SCOPED_TRACE(row.what);
        const std::string path = scratch_path("view.png");
        std::vector<std::string> words = {"--view=" + path, "--view-size=" + std::to_string(row.frame.width) + "x" +
                                                               std::to_string(row.frame.height)};
        words.insert(words.end(), row.words.begin(), row.words.end());
        const auto plain = run_find(row.words);
        ASSERT_EQ(plain.exit_status, 0) << plain.err;
        expect_run(run_find(words), 0, plain.out, "");

        const rgba_image image = read_png(path);
        std::remove(path.c_str());
        ASSERT_EQ(image.width, row.frame.width);
        ASSERT_EQ(image.height, row.frame.height);

        const point nucleus = pixel_of(row.frame, 0.0);
        int dark = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                if (std::hypot(x - nucleus.x, y - nucleus.y) > 0.75) continue;
                const std::uint8_t* p = rgba(image, x, y);
                EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0)
                    << "pixel " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
                ++dark;
            }
        EXPECT_GE(dark, 1) << "no pixel at the nucleus " << nucleus.x << "," << nucleus.y;

        const point c = pixel_of(row.frame, row.start_offset);
        const point arms[4] = {{c.x + 6, c.y}, {c.x - 6, c.y}, {c.x, c.y + 6}, {c.x, c.y - 6}};
        point arm = arms[0];
        for (const point& a : arms)
            if (std::hypot(a.x - nucleus.x, a.y - nucleus.y) > std::hypot(arm.x - nucleus.x, arm.y - nucleus.y)) arm = a;
        const std::uint8_t* p = rgba(image, static_cast<int>(std::lround(arm.x)), static_cast<int>(std::lround(arm.y)));
        EXPECT_TRUE(p[0] > 180 && p[1] < 140 && p[2] > 140)
            << "the cross at " << arm.x << "," << arm.y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
}

// A run that finds nothing draws the whole set: the main cardioid's
// nucleus 0 (interior) 0.75 of its size 1 right of the middle; status 1
// as without the picture.
TEST(FindView, NothingFoundDrawsTheWholeSet)
{
    const std::string path = scratch_path("none.png");
    const auto r = run_find({"--view=" + path, "--view-size=64x48", "2", "2"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "nucleus-find: no component found: the orbit of 0 escaped at step 1, before any candidate period\n");
    const rgba_image image = read_png(path);
    std::remove(path.c_str());
    ASSERT_EQ(image.width, 64);
    const point zero = pixel_of({64, 48, 0.0, true}, 0.0);
    const std::uint8_t* p = rgba(image, static_cast<int>(std::lround(zero.x)), static_cast<int>(std::lround(zero.y)));
    EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0);
    // The corners are outside the set.
    EXPECT_FALSE(rgba(image, 0, 0)[0] == 0 && rgba(image, 0, 0)[1] == 0 && rgba(image, 0, 0)[2] == 0);
}

TEST(FindView, BadWordsAreUsageErrors)
{
    const std::string try_help = "Try 'nucleus-find --help' for more information.\n";
    const struct {
        std::vector<std::string> words;
        std::string message;
    } rows[] = {
        {{"--view=", "-1"}, "invalid argument '' for '--view': a file name is needed"},
        {{"--view"}, "option '--view' requires an argument"},
        {{"--view=v.png", "--view-size=640", "-1"},
         "invalid argument '640' for '--view-size': WIDTHxHEIGHT, each a whole number from 1 to 8192, is needed"},
        {{"--view=v.png", "--view-size=0x10", "-1"},
         "invalid argument '0x10' for '--view-size': WIDTHxHEIGHT, each a whole number from 1 to 8192, is needed"},
        {{"--view=v.png", "--view-size=8193x10", "-1"},
         "invalid argument '8193x10' for '--view-size': WIDTHxHEIGHT, each a whole number from 1 to 8192, is needed"},
        {{"--view=v.png", "--view-size=64x-4", "-1"},
         "invalid argument '64x-4' for '--view-size': WIDTHxHEIGHT, each a whole number from 1 to 8192, is needed"},
        {{"--view=v.png", "--view-size=64x48x2", "-1"},
         "invalid argument '64x48x2' for '--view-size': WIDTHxHEIGHT, each a whole number from 1 to 8192, is needed"},
        {{"--view-size=64x48", "-1"}, "--view-size is for --view"},
        {{"--batch=-", "--view=v.png"}, "--view cannot be used with --batch: a picture is of one location"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        expect_run(run_find(row.words), 2, "", "nucleus-find: " + row.message + "\n" + try_help);
    }
}

// A place that cannot be written ends the run before the search, with the
// system's reason; a picture too large for the file system (here the file
// size limit) comes after the table, and the old picture stays whole.
TEST(FindView, UnwritableOrFailingWritesKeepTheOldPicture)
{
    const std::string missing = scratch_path("no-such-directory") + "/view.png";
    expect_run(run_find({"--view=" + missing, "-1"}), 2, "",
               "nucleus-find: cannot write '" + missing + "': No such file or directory\n");

    const std::string path = scratch_path("keep.png");
    const std::string old_picture = "the picture of an earlier run";
    std::ofstream(path) << old_picture;
    const auto plain = run_find({"-1.1", "0.15"});
    auto request = find_request({"--view=" + path, "--view-size=400x300", "-1.1", "0.15"});
    request.file_size_limit = 4096;
    const auto failed = e2e::run(request);
    EXPECT_EQ(failed.exit_status, 2);
    EXPECT_EQ(failed.out, plain.out);
    EXPECT_EQ(failed.err, "nucleus-find: cannot write '" + path + "': File too large\n");
    EXPECT_EQ(contents(path), old_picture);
    EXPECT_EQ(names_beside(path), std::vector<std::string>{path.substr(path.rfind('/') + 1)});
    std::remove(path.c_str());
}

// A device (one with the numbers of /dev/full, made here) is written in
// place: the write fails with its reason and the node is still the device.
TEST(FindView, DeviceIsWrittenInPlace)
{
    const std::string full = scratch_path("full");
    if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "mknod: " << std::strerror(errno);
    const auto r = run_find({"--view=" + full, "--view-size=16x12", "-1"});
    struct stat st {};
    ASSERT_EQ(::lstat(full.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(minor(st.st_rdev), 7u);
    std::remove(full.c_str());
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, "nucleus-find: cannot write '" + full + "': No space left on device\n");
}

// Stopped by a signal during the search (the orbit of the Feigenbaum point
// has no end), the run draws what it found, after the table, with the
// status of the signal.  A signal during the drawing gives the picture up:
// the old one stays, nothing is left beside it.
TEST(FindView, StopSignals)
{
    const std::string path = scratch_path("stopped.png");
    const auto searched = e2e::run_and_signal(
        find_request({"--view=" + path, "--view-size=8x6", "--max-period=2147483647", "-1.401155189092050600527", "0"}),
        SIGINT, "", 0.5);
    EXPECT_EQ(searched.exit_status, 130);
    EXPECT_EQ(searched.err, "");
    EXPECT_EQ(lines_of(searched.out).back().rfind("end: interrupted at step ", 0), 0u) << searched.out;
    const rgba_image image = read_png(path);
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 6);

    // The README's start point at 640 by 480 takes seconds to draw; the
    // signal comes as soon as the closing line is out.
    const std::string old_picture = contents(path);
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        const auto drawing = e2e::run_and_signal(find_request({"--view=" + path, "-.31858988", ".62252567"}), sig,
                                                 "end: ", 60.0);
        EXPECT_EQ(drawing.exit_status, 128 + sig);
        EXPECT_EQ(drawing.err, "");
        EXPECT_TRUE(contents(path) == old_picture);
        EXPECT_EQ(names_beside(path), std::vector<std::string>{path.substr(path.rfind('/') + 1)});
    }
    std::remove(path.c_str());
}

}  // namespace
