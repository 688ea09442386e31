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
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "find_e2e_support.h"
#include "harness.h"
#include "misiurewicz_reference.h"
#include "mp_orbit.h"
#include "picture.h"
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

// The output of a --view run less its framing line ("view: PATH, ...",
// just before the closing line), which must be there.
std::string without_framing(const std::string& out, const std::string& path)
{
    const std::string head = "view: " + path + ", center_re ";
    std::string rest;
    int found = 0;
    const auto lines = lines_of(out);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(head, 0) == 0 && i + 2 == lines.size()) {
            ++found;
            continue;
        }
        rest += lines[i] + "\n";
    }
    EXPECT_EQ(found, 1) << out;
    return rest;
}

// The words run plainly and with --view=path --view-size=size: the drawn
// run prints the plain run's output and its framing line, and nothing on
// standard error.  False (the test failed) where the plain run fails.
bool drawn_as_plain(const std::vector<std::string>& words, const std::string& path, const std::string& size,
                    e2e::run_result& plain)
{
    plain = run_find(words);
    EXPECT_EQ(plain.exit_status, 0) << plain.err;
    if (plain.exit_status != 0) return false;
    std::vector<std::string> drawn_words = {"--view=" + path, "--view-size=" + size};
    drawn_words.insert(drawn_words.end(), words.begin(), words.end());
    const auto drawn = run_find(drawn_words);
    EXPECT_EQ(drawn.exit_status, 0);
    EXPECT_EQ(drawn.err, "");
    EXPECT_EQ(without_framing(drawn.out, path), plain.out);
    return true;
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
        e2e::run_result plain;
        ASSERT_TRUE(drawn_as_plain(row.words, path,
                                   std::to_string(row.frame.width) + "x" + std::to_string(row.frame.height), plain));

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
        {{"--no-caption", "-1"}, "--no-caption is for --view"},
        {{"--plot=s.png", "--view=s.png", "-1"}, "--plot and --view name the same file 's.png'"},
        {{"--view=s.png", "--plot=./s.png", "-1"}, "--plot and --view name the same file 's.png'"},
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
    EXPECT_EQ(without_framing(failed.out, path), plain.out);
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

// The framing, said three ways: the JSON object, the table's line and the
// PNG's text chunks carry the same texts.  From them alone the nucleus of
// the period-3 cardioid on the real axis (the root of c^3 + 2c^2 + c + 1,
// found here by Newton's method) is placed on its pixel, which is interior,
// and so is the start point's cross; the center has the digits to place a
// pixel.  Without the caption only the caption's corner changes.
TEST(FindView, FramingIsSaidAndPlacesThePixels)
{
    const std::string path = scratch_path("framing.png");
    const int w = 400, h = 300;
    const std::vector<std::string> where = {"--view=" + path, "--view-size=400x300", "-1.752", "0"};
    std::vector<std::string> json_words = where;
    json_words.insert(json_words.begin(), "--json");
    const auto json = run_find(json_words);
    ASSERT_EQ(json.exit_status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    const auto lines = lines_of(json.out);
    ASSERT_GE(lines.size(), 2u);
    const std::string object = lines[lines.size() - 2];
    ASSERT_EQ(object.rfind("{\"view\": ", 0), 0u) << json.out;
    EXPECT_EQ(lines.back().rfind("{\"end\": ", 0), 0u);
    // The value of a key: a string's text, or a number's digits.
    auto value = [&](const std::string& key) {
        const std::string at = "\"" + key + "\": ";
        const std::size_t k = object.find(at);
        if (k == std::string::npos) return std::string("(missing)");
        std::size_t b = k + at.size();
        if (object[b] == '"') {
            ++b;
            return object.substr(b, object.find('"', b) - b);
        }
        return object.substr(b, object.find_first_of(",}", b) - b);
    };
    const std::vector<std::string> keys = {"view", "view_center_re", "view_center_im", "view_width",
                                           "view_size", "view_max_steps", "view_number_type"};
    EXPECT_EQ(value("view"), path);
    EXPECT_EQ(value("view_size"), "400x300");
    EXPECT_EQ(value("view_number_type"), "double");
    EXPECT_EQ(value("view_max_steps"), "1000");   // 200 periods of 3, but 1000 at least
    EXPECT_NE(object.find("\"view_max_steps\": 1000"), std::string::npos) << "an integer, not a string";

    // The table's line says the same.
    const auto table = run_find(where);
    ASSERT_EQ(table.exit_status, 0);
    std::string expected_line = "view: " + path;
    for (std::size_t i = 1; i < keys.size(); ++i) expected_line += ", " + keys[i].substr(5) + " " + value(keys[i]);
    const auto table_lines = lines_of(table.out);
    ASSERT_GE(table_lines.size(), 2u);
    EXPECT_EQ(table_lines[table_lines.size() - 2], expected_line);

    // And so do the text chunks.
    const std::map<std::string, std::string> chunks = read_png_texts(path);
    EXPECT_EQ(chunks.size(), keys.size());
    for (const std::string& key : keys) {
        const auto it = chunks.find(key);
        ASSERT_NE(it, chunks.end()) << key;
        EXPECT_EQ(it->second, value(key)) << key;
    }

    // The pixel size and the digits.
    const long double width = std::stold(value("view_width"));
    const long double pixel = width / w;
    const std::string re = value("view_center_re"), im = value("view_center_im");
    const int digits = static_cast<int>(std::ceil(std::log10(1.0L / pixel))) + 10;
    EXPECT_GE(static_cast<int>(re.size() - re.find('.') - 1), digits) << re;
    EXPECT_GE(static_cast<int>(im.size() - im.find('.') - 1), digits) << im;

    long double n = -1.75L;
    for (int k = 0; k < 60; ++k) n -= (((n + 2) * n + 1) * n + 1) / ((3 * n + 4) * n + 1);
    ASSERT_NEAR(static_cast<double>(n), -1.7548776662466927, 1e-15);
    const long double cre = std::stold(re), cim = std::stold(im);
    // The view holds the component, off its middle (a cardioid's nucleus
    // lies 0.75 sizes from the center of its copy of the set).
    EXPECT_LT(std::fabs(n - cre), width / 4);
    EXPECT_GT(std::fabs(n - cre), pixel * 4);
    EXPECT_EQ(cim, 0.0L);
    const rgba_image image = read_png(path);
    ASSERT_EQ(image.width, w);
    const int nx = static_cast<int>(std::lround((n - cre) / pixel + 0.5L * w - 0.5L));
    const int ny = static_cast<int>(std::lround(0.5L * h - 0.5L - (0 - cim) / pixel));
    const std::uint8_t* p = rgba(image, nx, ny);
    EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << nx << "," << ny;
    // The start point -1.752: its cross 6 pixels up from it is magenta.
    const int sx = static_cast<int>(std::lround((-1.752L - cre) / pixel + 0.5L * w - 0.5L));
    const std::uint8_t* arm = rgba(image, sx, ny - 6);
    EXPECT_TRUE(arm[0] > 180 && arm[1] < 140 && arm[2] > 140) << sx << "," << ny - 6;

    // --no-caption: the same picture but for the bottom left corner.
    std::vector<std::string> bare_words = where;
    bare_words.insert(bare_words.begin(), "--no-caption");
    ASSERT_EQ(run_find(bare_words).exit_status, 0);
    const rgba_image bare = read_png(path);
    std::remove(path.c_str());
    int changed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!std::equal(rgba(image, x, y), rgba(image, x, y) + 4, rgba(bare, x, y))) {
                ++changed;
                EXPECT_GT(y, h - 16) << x << "," << y;
            }
    EXPECT_GT(changed, 100);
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

// -m and --preperiod draw the plane around the Misiurewicz point nearest to
// c, 4 max(domain_size, distance) wide, each point a cyan diamond of its
// own.  The points are known: the (3, 1) point is the real root of
// c^3 + 2c^2 + 2c + 2 (z_3 = -z_2 ... z_4 = z_3 gives it), solved here; the
// (2, 2) point is i.  The distance is worked out here from c; the domain
// size is the table's.
TEST(FindView, MisiurewiczPointsAreMarkedWhereTheFramingPutsThem)
{
    long double m31 = -1.5L;
    for (int k = 0; k < 60; ++k) m31 -= (((m31 + 2) * m31 + 2) * m31 + 2) / ((3 * m31 + 4) * m31 + 2);
    ASSERT_NEAR(static_cast<double>(m31), -1.5436890126920764, 1e-15);
    const struct {
        const char* what;
        std::vector<std::string> words;
        std::complex<long double> c, known;   // the start and a point it finds
        bool framed_on_known;                 // the nearest point found
    } cases[] = {
        {"-m near (3, 1)", {"-m", "-1.56", "0.02"}, {-1.56L, 0.02L}, {m31, 0.0L}, true},
        {"the trap to i", {"--preperiod=2", "-p", "2", "-0.1369272270507180298", "0.9209450286028789387"},
         {-0.1369272270507180298L, 0.9209450286028789387L}, {0.0L, 1.0L}, true},
        // The (10, 3) point lies nearer: the view is framed on it, i inside.
        {"-m near i", {"-m", "0.0002", "1.0001"}, {0.0002L, 1.0001L}, {0.0L, 1.0L}, false},
    };
    const int w = 161, h = 121;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string path = scratch_path("misiurewicz.png");
        e2e::run_result plain;
        ASSERT_TRUE(drawn_as_plain(row.words, path, "161x121", plain));

        // The rows (their proofs, judged in misiurewicz_certify_test.cpp,
        // set apart): the nearest point's domain size and distance.
        const proofs_apart proofs = without_proofs(plain.out);
        EXPECT_EQ(proofs.uncertified, 0) << plain.out;
        const auto lines = lines_of(proofs.rest);
        ASSERT_GE(lines.size(), 3u);
        std::complex<long double> nearest;
        long double nearest_distance = INFINITY, nearest_domain = 0;
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
            const auto v = split_words(lines[i]);
            ASSERT_EQ(v.size(), 10u) << lines[i];
            const std::complex<long double> p(std::stold(v[2]), std::stold(v[3]));
            const long double d = std::abs(p - row.c);
            EXPECT_NEAR(static_cast<double>(d / std::stold(v[7])), 1.0, 1e-5) << "the distance printed";
            if (d < nearest_distance) nearest = p, nearest_distance = d, nearest_domain = std::stold(v[6]);
        }
        if (row.framed_on_known) {
            EXPECT_LT(static_cast<double>(std::abs(nearest - row.known)), 1e-30);
        }

        const std::map<std::string, std::string> chunks = read_png_texts(path);
        for (const char* key : {"view", "view_center_re", "view_center_im", "view_width", "view_size", "view_max_steps",
                                "view_number_type"})
            EXPECT_EQ(chunks.count(key), 1u) << key;
        const long double width = std::stold(chunks.at("view_width"));
        EXPECT_NEAR(static_cast<double>(width / (4 * std::max(nearest_domain, nearest_distance))), 1.0, 1e-5);
        const long double pixel = width / w;
        const std::complex<long double> center(std::stold(chunks.at("view_center_re")),
                                               std::stold(chunks.at("view_center_im")));
        EXPECT_LT(static_cast<double>(std::abs(center - nearest)), static_cast<double>(pixel / 100));

        // The known point's diamond: its cyan pixels lie around the pixel
        // the framing puts it at, centered on it.
        const rgba_image image = read_png(path);
        std::remove(path.c_str());
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        const double px = static_cast<double>((row.known.real() - center.real()) / pixel) + 0.5 * w - 0.5;
        const double py = 0.5 * h - 0.5 - static_cast<double>((row.known.imag() - center.imag()) / pixel);
        int cyan = 0;
        double sx = 0, sy = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = rgba(image, x, y);
                if (std::hypot(x - px, y - py) > 7 || !(p[0] < 140 && p[1] > 200 && p[2] > 230)) continue;
                ++cyan;
                sx += x;
                sy += y;
            }
        std::ostringstream around;
        for (int y = static_cast<int>(py) - 6; y <= static_cast<int>(py) + 6; ++y, around << "\n")
            for (int x = static_cast<int>(px) - 6; x <= static_cast<int>(px) + 6; ++x)
                if (x >= 0 && y >= 0 && x < w && y < h)
                    around << " " << int(rgba(image, x, y)[0]) << "/" << int(rgba(image, x, y)[1]) << "/"
                           << int(rgba(image, x, y)[2]);
        ASSERT_GE(cyan, 8) << "no diamond at " << px << "," << py << ":\n" << around.str();
        EXPECT_NEAR(sx / cyan, px, 0.75);
        EXPECT_NEAR(sy / cyan, py, 0.75);
        // The start point is in the picture.
        const double cx = static_cast<double>((row.c.real() - center.real()) / pixel) + 0.5 * w - 0.5;
        const double cy = 0.5 * h - 0.5 - static_cast<double>((row.c.imag() - center.imag()) / pixel);
        EXPECT_TRUE(cx >= 0 && cx <= w - 1 && cy >= 0 && cy <= h - 1) << cx << "," << cy;
    }
}

// The cyan pixels within 7 of (px, py): how many, and their centroid.
struct cyan_mark {
    int count = 0;
    double x = 0, y = 0;
};

cyan_mark cyan_around(const rgba_image& image, double px, double py)
{
    cyan_mark m;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = rgba(image, x, y);
            if (std::hypot(x - px, y - py) > 7 || !(p[0] < 140 && p[1] > 200 && p[2] > 230)) continue;
            ++m.count;
            m.x += x;
            m.y += y;
        }
    if (m.count > 0) m.x /= m.count, m.y /= m.count;
    return m;
}

bool is_interior_colour(const std::uint8_t* p)
{
    return p[0] == view_interior_rgb[0] && p[1] == view_interior_rgb[1] && p[2] == view_interior_rgb[2];
}

// a - b, at a's precision, as a long double.
long double mp_difference(mpfr_srcptr a, mpfr_srcptr b)
{
    mpfr_t d;
    mpfr_init2(d, mpfr_get_prec(a));
    mpfr_sub(d, a, b, MPFR_RNDN);
    const long double out = mpfr_get_ld(d, MPFR_RNDN);
    mpfr_clear(d);
    return out;
}

// Far narrower than 1e-9, a Misiurewicz point's view is drawn from a
// nucleus beside it: the tips of the real copy of period 100 (size
// 2.3e-119, the view 9.2e-119 wide) and of the period-1576 copy in an
// embedded Julia set (1.8e-58), found from 0.001 of the copy's size.  The
// tip is plain Newton on MPFR at twice the bits from the printed point,
// its least pair checked by the definition; the view is 4 domain sizes
// wide around it, its diamond where that framing puts the tip, and the
// pixels that are settled (the same escape or not at a quarter pixel
// along and across) are interior exactly where plain MPFR orbits of their
// c stay bounded for the view's steps.  (The Julia copy's pixels are not
// iterated here: its interior ones would take 630600 MPFR steps each.)
TEST(FindView, DeepMisiurewiczViewsAreDrawnFromANucleusBeside)
{
    const struct {
        const char* what;
        std::vector<std::string> words;
        long k, p;
        bool pixels;
    } cases[] = {
        {"the real copy's tip",
         {"-m", "--max-period=208", "--candidate-limit=2", "--",
          "-1.9999999999999999999999999999999999999999999999999999999999907871951538363036835106026620199483286119965171546746231942125510885849353461567488",
          "1.4773586534347073078528117885212738389638733251440699936609050755417593317307916423554071062361231866877948215902468994183960803838290097912727e-122"},
         101, 100, true},
        {"julia5's tip",
         {"--preperiod=1577", "-p", "1576",
          "0.4308407481295797221074423258914693296779944829908740618673828850535691190441818275",
          "0.2100731112791913377440801428107228286170826867238561648966634532870609309012969331"},
         1577, 1576, false},
    };
    mp_wide_range();
    const int w = 161, h = 121;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string path = scratch_path("deep-misiurewicz.png");
        e2e::run_result plain;
        ASSERT_TRUE(drawn_as_plain(row.words, path, "161x121", plain));

        std::vector<std::string> tip;
        for (const auto& line : lines_of(plain.out)) {
            const auto v = split_words(line);
            if (v.size() == 12 && v[0] == std::to_string(row.k) && v[1] == std::to_string(row.p)) tip = v;
        }
        ASSERT_EQ(tip.size(), 12u) << plain.out;
        const mpfr_prec_t bits = 2 * std::stol(tip[9]);
        mpfr_pair known(tip[2].c_str(), tip[3].c_str(), bits);
        ASSERT_GT(reference_misiurewicz(known, row.k, row.p), 0);
        long k = 0, p = 0;
        ASSERT_TRUE(reference_least_pair(known, row.k, row.p, k, p));
        ASSERT_EQ(k, row.k);
        ASSERT_EQ(p, row.p);
        const long double domain = std::stold(tip[6]), distance = std::stold(tip[7]);

        const std::map<std::string, std::string> chunks = read_png_texts(path);
        for (const char* key : {"view", "view_center_re", "view_center_im", "view_width", "view_size", "view_max_steps",
                                "view_number_type"})
            ASSERT_EQ(chunks.count(key), 1u) << key;
        EXPECT_EQ(chunks.at("view_size"), "161x121");
        EXPECT_EQ(chunks.at("view_number_type"), "double");
        EXPECT_EQ(chunks.at("view_max_steps"), std::to_string(200 * (row.k + row.p)));
        const long double width = std::stold(chunks.at("view_width"));
        EXPECT_NEAR(static_cast<double>(width / (4 * std::max(domain, distance))), 1.0, 1e-5);
        const long double pixel = width / w;
        mpfr_pair center(chunks.at("view_center_re").c_str(), chunks.at("view_center_im").c_str(), bits);
        const long double off_re = mp_difference(known.re, center.re), off_im = mp_difference(known.im, center.im);
        EXPECT_LT(static_cast<double>(std::hypot(off_re, off_im) / pixel), 0.01);

        const rgba_image image = read_png(path);
        std::remove(path.c_str());
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        const double px = static_cast<double>(off_re / pixel) + 0.5 * w - 0.5;
        const double py = 0.5 * h - 0.5 - static_cast<double>(off_im / pixel);
        const cyan_mark mark = cyan_around(image, px, py);
        ASSERT_GE(mark.count, 8) << "no diamond at " << px << "," << py;
        EXPECT_NEAR(mark.x, px, 0.75);
        EXPECT_NEAR(mark.y, py, 0.75);
        if (!row.pixels) continue;

        // A grid of pixels away from the marks, the label and the caption.
        const std::int64_t steps = std::stoll(chunks.at("view_max_steps"));
        const mpfr_prec_t orbit_bits = static_cast<mpfr_prec_t>(-std::log2(static_cast<double>(pixel))) + 128;
        int compared = 0, interior = 0;
        for (int y = 4; y < h - 16; y += 8)
            for (int x = 4; x < w; x += 8) {
                if (x > px - 12 && x < px + 80 && y > py - 24 && y < py + 12) continue;
                int inside = 0;
                for (const auto& nudge : {std::pair<double, double>{0, 0}, {0.25, 0}, {-0.25, 0}, {0, 0.25}, {0, -0.25}}) {
                    mp_complex c(orbit_bits);
                    mpfr_set_ld(c.re, (x + nudge.first - 0.5L * w + 0.5L) * pixel, MPFR_RNDN);
                    mpfr_add(c.re, c.re, center.re, MPFR_RNDN);
                    mpfr_set_ld(c.im, (0.5L * h - 0.5L - y + nudge.second) * pixel, MPFR_RNDN);
                    mpfr_add(c.im, c.im, center.im, MPFR_RNDN);
                    inside += mp_escape_step(c, view_bailout, steps) < 0;
                }
                if (inside != 0 && inside != 5) continue;  // not settled
                ++compared;
                interior += inside == 5;
                EXPECT_EQ(is_interior_colour(rgba(image, x, y)), inside == 5) << "pixel " << x << "," << y;
            }
        EXPECT_GE(compared, 150);
        EXPECT_GE(interior, 5);
        EXPECT_GE(compared - interior, 10);
    }
}

// Refused where the search from the point finds no nucleus near enough:
// the tip of the real copy of period 100, told, with the search held to
// period 50 by --max-period, whose nuclei near -2 lie some 1e-29 from it,
// far beyond 2^33 pixels of a view 4 domain sizes wide.  The table and the
// end are out, without a framing line, the refusal is said with status 2
// and the old picture stays.
TEST(FindView, MisiurewiczViewWithoutANucleusNearEnoughIsRefusedAfterTheTable)
{
    const std::string path = scratch_path("narrow.png");
    { std::ofstream(path) << "old"; }
    const std::vector<std::string> where = {
        "--preperiod=101", "-p", "100", "--max-period=50", "--",
        "-1.9999999999999999999999999999999999999999999999999999999999907871951538363036835106026620199483286119965171546746231942125510885849353461567488",
        "1.4773586534347073078528117885212738389638733251440699936609050755417593317307916423554071062361231866877948215902468994183960803838290097912727e-122"};
    const auto plain = run_find(where);
    ASSERT_EQ(plain.exit_status, 0) << plain.err;
    std::vector<std::string> words = where;
    words.insert(words.begin(), "--view=" + path);
    const auto r = run_find(words);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, plain.out);
    // The width and the reach from the table's domain size: 4 of it, and
    // 2^33 pixels of a 640 wide view.
    std::string domain;
    for (const auto& line : lines_of(plain.out)) {
        const auto v = split_words(line);
        if (v.size() == 12 && v[0] == "101") domain = v[6];
    }
    ASSERT_FALSE(domain.empty()) << plain.out;
    char width[32], reach[32];
    std::snprintf(width, sizeof width, "%.2e", 4 * std::stod(domain));
    std::snprintf(reach, sizeof reach, "%.2e", 4 * std::stod(domain) / 640 * std::ldexp(1.0, 33));
    const std::string said = std::string("nucleus-find: --view: the view of a Misiurewicz point ") + width +
                             " wide is drawn from a nucleus within " + reach +
                             " of its center (2^33 of its pixels), and the search from the point found none that "
                             "near (the nearest, of period 50, lies ";
    ASSERT_EQ(r.err.rfind(said, 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - 7), " away)\n") << r.err;
    // The nearest lies beyond the reach (about 4 * 4^-50 from -2, as the
    // real nuclei of period n near -2 close in on it by 4 a period).
    const double nearest = std::stod(r.err.substr(said.size()));
    EXPECT_GT(nearest, std::stod(reach));
    EXPECT_GT(nearest, 1e-31);
    EXPECT_LT(nearest, 1e-28);
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(names_beside(path).size(), 1u);
    std::remove(path.c_str());
}

// A -m walk stopped by a signal draws what it found, with the signal's
// status (the view's framing resets the signal to wait for a further one).
TEST(FindView, MisiurewiczWalkStoppedBySignalKeepsItsStatus)
{
    const std::string path = scratch_path("misiurewicz-stopped.png");
    const auto r = e2e::run_and_signal(
        find_request({"-m", "--view=" + path, "--view-size=8x6", "-1.401155189092050600527", "0"}), SIGINT, "", 0.2);
    EXPECT_EQ(r.exit_status, 130);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(lines_of(r.out).back().rfind("end: interrupted at step ", 0), 0u) << r.out;
    const rgba_image image = read_png(path);
    EXPECT_EQ(image.width, 8);
    std::remove(path.c_str());
}
