// The pieces of nucleus-find that no short run reaches: the progress line
// of a search that takes over a second (with a clock the test moves), the
// orbit trace of an orbit too long to keep step by step, and the table's
// alignment of numbers of every form.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "find_misiurewicz.h"
#include "find_output.h"
#include "find_plot.h"
#include "find_progress.h"
#include "find_view.h"
#include "ld_edition.h"
#include "mp_edition.h"
#include "mpfr_reference.h"

namespace {

using namespace std::chrono_literals;

// A pipe standing in for the terminal, and a clock that moves only when
// told.
class ProgressLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::pipe(fds_), 0);
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    void TearDown() override
    {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    std::string written()
    {
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    progress_line make() { return progress_line(fds_[1], [this] { return now_; }); }

    int fds_[2] = {-1, -1};
    progress_line::clock::time_point now_{};
};

TEST_F(ProgressLine, ShownAfterASecondRewrittenAndErased)
{
    progress_line line = make();
    const search_progress walking{12345, 100000, 7, 0, {}};
    const search_progress solving{12345, 100000, 8, 2502, {}};

    line.update(walking);
    now_ += 999ms;
    line.update(walking);
    EXPECT_EQ(written(), "") << "nothing within the first second";

    now_ += 1ms;
    line.update(walking);
    const std::string first = "nucleus-find: step 12345 of 100000, 7 candidates";
    EXPECT_EQ(written(), "\r" + first);

    now_ += 100ms;
    line.update(solving);
    EXPECT_EQ(written(), "") << "at most five times a second";

    now_ += 100ms;
    line.update(solving);
    const std::string second = "nucleus-find: step 12345 of 100000, 8 candidates, solving period 2502";
    EXPECT_EQ(written(), "\r" + second);

    // A shorter text blanks what the longer one leaves.
    now_ += 200ms;
    line.update({5, 9, 1, 0, {}});
    const std::string third = "nucleus-find: step 5 of 9, 1 candidate";
    EXPECT_EQ(written(), "\r" + third + std::string(second.size() - third.size(), ' ') + "\r" + third);

    // The erase blanks the ^C that a terminal echoes after the text, too.
    line.erase();
    EXPECT_EQ(written(), "\r" + std::string(third.size() + 2, ' ') + "\r");
    line.erase();
    EXPECT_EQ(written(), "") << "erased once";
}

// The line is cut to three columns less than the terminal's width (here
// $COLUMNS, a pipe having no window size), so that neither it nor the ^C
// that the terminal echoes after it wraps, and the erase blanks all of it
// up to the last column but one.
TEST_F(ProgressLine, CutToTheTerminalWidth)
{
    ::setenv("COLUMNS", "40", 1);
    EXPECT_EQ(terminal_width(fds_[1]), 40u);
    progress_line line = make();
    now_ += 1s;
    line.update({12345, 100000, 8, 2502, {}});
    const std::string cut = "nucleus-find: step 12345 of 100000, 8";
    EXPECT_EQ(written(), "\r" + cut);
    line.erase();
    EXPECT_EQ(written(), "\r" + std::string(39, ' ') + "\r");
    ::setenv("COLUMNS", "x", 1);
    EXPECT_EQ(terminal_width(fds_[1]), 80u) << "a $COLUMNS that is no number";
    ::unsetenv("COLUMNS");
    EXPECT_EQ(terminal_width(fds_[1]), 80u);
}

// A long solve says where it is, and the line moves while it runs.
TEST(ProgressText, PhasesOfALongSolve)
{
    search_progress s{58950, 100000, 20, 58950, {}};
    s.phase = {solve_phase::kind::reference, 2, 12288, 58950, 304};
    EXPECT_EQ(progress_text(s), "nucleus-find: step 58950 of 100000, 20 candidates, solving period 58950: "
                                "reference orbit 12288 of 58950 at 304 bits, round 2");
    s.phase = {solve_phase::kind::newton, 1, 3, 58950, 304};
    EXPECT_EQ(progress_text(s),
              "nucleus-find: step 58950 of 100000, 20 candidates, solving period 58950: Newton step 3, round 1");
    // The kit's own solve has no rounds.
    s.phase = {solve_phase::kind::newton, 0, 7, 58950, 0};
    EXPECT_EQ(progress_text(s),
              "nucleus-find: step 58950 of 100000, 20 candidates, solving period 58950: Newton step 7");
}

// A Misiurewicz run says which pair it solves, or that it walks.
TEST(ProgressText, MisiurewiczRuns)
{
    search_progress s{};
    s.phase = {solve_phase::kind::reference, 0, 8192, 16384, 0};
    EXPECT_EQ(misiurewicz_progress_text(s), "nucleus-find: Misiurewicz points: walk step 8192 of 16384");
    s.candidates = 3;
    s.solving = 1576;
    s.phase = {solve_phase::kind::reference, 1577, 8192, 10599, 0};
    EXPECT_EQ(misiurewicz_progress_text(s),
              "nucleus-find: Misiurewicz candidate 3, preperiod 1577 period 1576: orbit step 8192 of 10599");
}

TEST_F(ProgressLine, AQuickSearchLeavesNoTrace)
{
    progress_line line = make();
    line.update({1, 100000, 1, 1, {}});
    now_ += 500ms;
    line.update({2, 100000, 2, 0, {}});
    line.erase();
    EXPECT_EQ(written(), "");
}

// Up to 4096 steps every step is its own run; the next one halves the
// resolution: runs of two steps, each with the lower and the higher value.
TEST(OrbitTrace, KeepsBoundedRunsOfALongOrbit)
{
    orbit_trace trace;
    const auto norm_at = [](std::int32_t k) { return k % 2 ? 1.0L : 1e-4L; };  // |z| = 1 or 0.01
    for (std::int32_t k = 1; k <= 4096; ++k) trace.add(k, norm_at(k));
    ASSERT_EQ(trace.runs().size(), 4096u);
    EXPECT_EQ(trace.runs()[1].first, 2);
    EXPECT_EQ(trace.runs()[1].low, -2.0);
    trace.add(4097, 0.0L);
    ASSERT_EQ(trace.runs().size(), 2049u);
    EXPECT_EQ(trace.runs()[0].first, 1);
    EXPECT_EQ(trace.runs()[0].last, 2);
    EXPECT_EQ(trace.runs()[0].low, -2.0);
    EXPECT_EQ(trace.runs()[0].high, 0.0);
    EXPECT_EQ(trace.runs()[2047].last, 4096);
    EXPECT_EQ(trace.runs()[2048].first, 4097);
    EXPECT_TRUE(std::isinf(trace.runs()[2048].low) && trace.runs()[2048].low < 0);
    // The new run fills up to two steps before the next one starts.
    trace.add(4098, 4.0L);
    ASSERT_EQ(trace.runs().size(), 2049u);
    EXPECT_NEAR(trace.runs()[2048].high, std::log10(2.0), 1e-15);
    trace.add(4099, 1.0L);
    EXPECT_EQ(trace.runs().size(), 2050u);
    EXPECT_EQ(trace.steps(), 4099);
    // Past a million steps the memory stays bounded.
    for (std::int32_t k = 4100; k <= 1 << 20; ++k) trace.add(k, norm_at(k));
    EXPECT_LE(trace.runs().size(), orbit_trace::max_runs);
    EXPECT_EQ(trace.steps(), 1 << 20);
}

// For a logarithmic k axis: every step its own run while steps are more
// than 1/1024 of a decade apart (up to k = 444), then runs of at most 1/1024
// of a decade, each with the lowest and highest value in it, one after the
// other without a gap; 2^24 steps make fewer than 1024 runs a decade.
TEST(OrbitTrace, LogRunsSpanAtMostAThousandthOfADecade)
{
    orbit_trace trace;
    const std::int32_t steps = 1 << 24;
    for (std::int32_t k = 1; k <= steps; ++k) trace.add(k, k == 5000 ? 0.0L : k % 3 ? 1.0L : 100.0L);
    const auto& runs = trace.log_runs();
    ASSERT_GT(runs.size(), 444u);
    for (std::int32_t k = 1; k <= 444; ++k) {
        EXPECT_EQ(runs[static_cast<std::size_t>(k - 1)].first, k);
        EXPECT_EQ(runs[static_cast<std::size_t>(k - 1)].last, k);
    }
    // Beyond, a run holds one step or more, never more than the share of
    // a decade (below).
    EXPECT_LT(runs.back().first, runs.back().last);
    EXPECT_LT(runs.size(), static_cast<std::size_t>(1024 * std::log10(static_cast<double>(steps))) + 2);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& r = runs[i];
        EXPECT_LE(static_cast<double>(r.last) / r.first, std::pow(10.0, 1.0 / 1024)) << r.first;
        if (i > 0) {
            EXPECT_EQ(r.first, runs[i - 1].last + 1);
        }
        if (r.last >= r.first + 2 && (r.first > 5000 || r.last < 5000)) {
            EXPECT_EQ(r.low, 0.0) << r.first;
            EXPECT_EQ(r.high, 1.0) << r.first;
        }
    }
    EXPECT_EQ(runs.back().last, steps);
    // The run holding the step where z = 0 goes down to minus infinity.
    const auto zero = std::find_if(runs.begin(), runs.end(), [](const auto& r) { return r.first <= 5000 && r.last >= 5000; });
    ASSERT_NE(zero, runs.end());
    EXPECT_TRUE(std::isinf(zero->low) && zero->low < 0);
    EXPECT_EQ(trace.last_value(), 0.0);  // |z| = 1 at 2^24, which 3 does not divide
}

component_row first_row()
{
    component_row a;
    a.period = "1";
    a.center_re = "0";
    a.center_im = "-1.5e-40";
    a.size = "1.00000e+00";
    a.size_angle = "0.000000";
    a.shape = "cardioid";
    a.domain_radius = "inf";
    a.multiplier_known = false;
    a.distance = "1.00000e+00";
    a.newton_steps = "2";
    a.precision_bits = "176";
    a.domain_bounded = false;
    a.certified = "yes";
    a.error_bound = "3.65e-4951";
    return a;
}

component_row second_row()
{
    component_row b = first_row();
    b.period = "26200";
    b.center_re = "-12.25";
    b.center_im = "0.5";
    b.shape = "disc";
    b.contains_start = true;
    b.multiplier_known = true;
    b.multiplier = "8.74851e-02";
    b.size_angle = "-3.141593";
    b.newton_steps = "12";
    b.precision_bits = "1065";
    b.certified = "no";
    b.error_bound = "-";
    return b;
}

// Center parts stand with their points aligned, whatever their form: the
// 176-bit format drops trailing zeros and writes zero as "0" and tiny
// values in exponent form.
TEST(Table, CentersAlignedOnTheirPoints)
{
    const component_row a = first_row(), b = second_row();
    EXPECT_EQ(table_text({a, b}),
              "period  center_re  center_im         size  size_angle  shape     domain_radius  contains_start   multiplier     distance  newton_steps  precision_bits  certified  error_bound\n"
              "     1    0        -1.5e-40   1.00000e+00    0.000000  cardioid            inf  no                        -  1.00000e+00             2             176  yes         3.65e-4951\n"
              " 26200  -12.25      0.5       1.00000e+00   -3.141593  disc                inf  yes             8.74851e-02  1.00000e+00            12            1065  no                   -\n");
    // In JSON a center without a proof has false and a null bound.
    const std::string json = json_text({a, b});
    EXPECT_NE(json.find("\"precision_bits\": 176, \"certified\": true, \"error_bound\": \"3.65e-4951\"}\n"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"precision_bits\": 1065, \"certified\": false, \"error_bound\": null}\n"), std::string::npos)
        << json;
}

// A row whose proof failed says no, has no bound, and keeps the reason for
// its note; a proof that holds but does not reach the digits printed says
// so too.
TEST(Table, UncertifiedRow)
{
    component_row row;
    row.center_re = "-0.5";
    row.center_im = "0";
    nucleus_certificate failed;
    failed.made = true;
    failed.reason = "z_3 may vanish in the disc (period 3?)";
    certify_row(row, failed, 37);
    EXPECT_EQ(row.certified, "no");
    EXPECT_EQ(row.error_bound, "-");
    EXPECT_EQ(row.certificate_note, failed.reason);

    // A proof at -0.5 exactly, with r = 2^-100: 37 digits ask for less.
    nucleus_certificate coarse;
    coarse.made = true;
    coarse.proved = true;
    coarse.r = umag::power_of_two(-100);
    coarse.R = umag::of(1.0);
    {
        bigreal_precision at(64);
        coarse.c0 = bigcomplex(bigreal(-0.5L), bigreal(0.0L));
        coarse.offset = bigcomplex(bigreal(0.0L), bigreal(0.0L));
    }
    certify_row(row, coarse, 37);
    EXPECT_EQ(row.certified, "no");
    EXPECT_EQ(row.error_bound, "7.89e-31");  // 2^-100 = 7.8886e-31, rounded up
    EXPECT_EQ(row.certificate_note, "the bound does not reach the last digit");
    certify_row(row, coarse, 30);
    EXPECT_EQ(row.certified, "yes");
    // One digit off the center: the disc around the text no longer lies in
    // the disc proved.
    row.center_re = "-0.6";
    coarse.R = umag::of(0.125);
    certify_row(row, coarse, 30);
    EXPECT_EQ(row.certified, "no");
    EXPECT_EQ(row.certificate_note, "the printed center lies off the disc proved");
}

// On a terminal narrower than the table, the short columns go in bands of
// its width (the later ones indented), each row's center on two lines of
// its own, the points one above the other; where the table fits, and off a
// terminal (width 0), the one wide layout stays.
TEST(Table, FitsANarrowTerminal)
{
    const component_row a = first_row(), b = second_row();
    const std::string wide = table_text({a, b});
    EXPECT_EQ(table_text({a, b}, 0), wide);
    EXPECT_EQ(table_text({a, b}, 174), wide) << "its lines are 174 columns";
    const std::string at80 =
        "period         size  size_angle  shape     domain_radius  contains_start\n"
        "   multiplier     distance  newton_steps  precision_bits  certified  error_bound\n"
        "     1  1.00000e+00    0.000000  cardioid            inf  no\n"
        "            -  1.00000e+00             2             176  yes         3.65e-4951\n"
        "  center_re    0\n"
        "  center_im   -1.5e-40\n"
        " 26200  1.00000e+00   -3.141593  disc                inf  yes\n"
        "  8.74851e-02  1.00000e+00            12            1065  no                   -\n"
        "  center_re  -12.25\n"
        "  center_im    0.5\n";
    // One column too few for the wide lines: the short columns still fit
    // on one band.
    EXPECT_EQ(table_text({a, b}, 173),
              "period         size  size_angle  shape     domain_radius  contains_start   multiplier     distance  "
              "newton_steps  precision_bits  certified  error_bound\n"
              "     1  1.00000e+00    0.000000  cardioid            inf  no                        -  1.00000e+00  "
              "           2             176  yes         3.65e-4951\n"
              "  center_re    0\n"
              "  center_im   -1.5e-40\n"
              " 26200  1.00000e+00   -3.141593  disc                inf  yes             8.74851e-02  1.00000e+00  "
              "          12            1065  no                   -\n"
              "  center_re  -12.25\n"
              "  center_im    0.5\n");
    EXPECT_EQ(table_text({a, b}, 80), at80);
    // Narrower still: more bands, none past the width where a column fits.
    const std::string at40 = table_text({a, b}, 40);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < at40.size(); at = at40.find('\n', at) + 1)
        lines.push_back(at40.substr(at, at40.find('\n', at) - at));
    for (const auto& line : lines) EXPECT_LE(line.size(), 40u) << line;
    // Five bands (6+2+11+2+10, then 2+8+2+13, 2+14+2+11, 2+11+2+12,
    // 2+14+2+9+2+11 columns), each row's under them and its two center
    // lines.
    ASSERT_EQ(lines.size(), 5u + 2 * (5 + 2)) << at40;
    EXPECT_EQ(lines[0], "period         size  size_angle");
    EXPECT_EQ(lines[4], "  precision_bits  certified  error_bound");
    EXPECT_EQ(lines[9], "             176  yes         3.65e-4951");
    EXPECT_EQ(lines[10], "  center_re    0");
}

// The number texts: all digits of the long-double center, no sign on a
// zero, pi (never -pi) on the negative real axis.
TEST(Numbers, Texts)
{
    EXPECT_EQ(center_text<ld_edition>(-0.0L), "0.000000000000000000");
    EXPECT_EQ(center_text<ld_edition>(-1e-30L), "0.000000000000000000");
    EXPECT_EQ(center_text<ld_edition>(-0.318590930805574860965L), "-0.318590930805574861");
    EXPECT_EQ(center_text<mp_edition>(mpreal(-0.0L)), "0");
    EXPECT_EQ(center_text<mp_edition>(mpreal(-0.5L)), "-0.5");
    EXPECT_EQ(magnitude_text(2.7392322313898083e-05L), "2.73923e-05");
    EXPECT_EQ(magnitude_text(0.0L), "0.00000e+00");
    EXPECT_EQ(magnitude_text(INFINITY), "inf");
    EXPECT_EQ(angle_text(-1.0L, -0.0L), "3.141593");
    EXPECT_EQ(angle_text(-1.0L, 0.0L), "3.141593");
    EXPECT_EQ(angle_text(1.0L, -1e-12L), "0.000000");
    EXPECT_EQ(angle_text(0.0L, -1.0L), "-1.570796");
}

// A Misiurewicz point's view far finer than the nucleus it is drawn from:
// 1e-55 from the period-3 nucleus, 4e-60 wide.  The nucleus as a search
// solves it is held to 15 digits below its size (0.19) only, far above
// such a pixel (here it came within 2e-71, some 1e-8 of a pixel, by the
// start point's bits, not by any rule); the frame's reference is solved
// again to 15 digits below the pixel, at the bits the pixel calls for,
// here judged against plain Newton on MPFR at 800 bits.
TEST(FindViewFrame, ANucleusFarLargerThanTheViewIsSolvedAgainToThePixel)
{
    mpfr_pair nucleus("-0.1225611668766536", "0.7448617666197442", 800);
    ASSERT_GT(reference_nucleus(nucleus, 3), 0);
    mpfr_pair point(800);
    mpfr_set_str(point.re, "1e-55", 10, MPFR_RNDN);
    mpfr_add(point.re, point.re, nucleus.re, MPFR_RNDN);
    mpfr_set(point.im, nucleus.im, MPFR_RNDN);
    misiurewicz_row row;
    row.preperiod = "4";
    row.period = "3";
    char* text = nullptr;
    ASSERT_GT(mpfr_asprintf(&text, "%.90Rf", point.re), 0);
    row.point_re = text;
    mpfr_free_str(text);
    ASSERT_GT(mpfr_asprintf(&text, "%.90Rf", point.im), 0);
    row.point_im = text;
    mpfr_free_str(text);
    row.domain_size = "1e-60";
    row.distance = "1e-62";
    row.precision_bits = "400";
    bigcomplex c;
    {
        bigreal_precision at(400);
        c = bigcomplex();
        mpfr_set_str(c.re().raw(), row.point_re.c_str(), 10, MPFR_RNDN);
        mpfr_set_str(c.im().raw(), row.point_im.c_str(), 10, MPFR_RNDN);
    }
    find_view_settings drawing;
    find_settings search;
    search.max_period = 100;
    search.max_period_given = true;
    std::string error;
    const find_view_frame frame = frame_misiurewicz_view(c, {row}, drawing, search, nullptr, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(frame.place.period, 3);
    const double log2_pixel = std::log2(4e-60 / drawing.width);
    EXPECT_GE(frame.bits, static_cast<mpfr_prec_t>(-log2_pixel) + 66);
    mpfr_t d;
    mpfr_init2(d, 800);
    for (const auto& [got, want] : {std::pair{frame.reference.re().get_mpfr(), static_cast<mpfr_srcptr>(nucleus.re)},
                                    std::pair{frame.reference.im().get_mpfr(), static_cast<mpfr_srcptr>(nucleus.im)}}) {
        mpfr_sub(d, got, want, MPFR_RNDN);
        EXPECT_LT(std::fabs(mpfr_get_d(d, MPFR_RNDN)), std::exp2(log2_pixel) * 1e-15);
    }
    mpfr_clear(d);
}

}  // namespace
