/*
 * Assembles pager text from ready-made rows and the fixed texts in a page_geometry. The two
 * geometry functions supply page size, headers and prompt, and pager_text does the paging for both
 * layouts. The lines of ld_text go through format, while mp_text joins strings whose numbers are
 * already printed.
 */
#include "page_layout.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace e2e {

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The measuring call below uses up args, so the call that writes the text needs its own copy,
    // taken beforehand.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    // The extra character is room for the terminating null that vsnprintf writes; the resize at
    // the end takes it off again.
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(s.data(), s.size(), fmt, again);
    va_end(again);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

std::string answers_after(long empty_lines, const std::string& last)
{
    return std::string(static_cast<std::size_t>(empty_lines), '\n') + last;
}

std::string pager_text(const page_geometry& geometry, const std::vector<row_text>& rows,
                       long pages, bool trailing_header)
{
    std::string text = geometry.first_header;
    std::size_t i = 0;
    for (long page = 1; page <= pages; ++page) {
        // Page 1 starts at row 1 and so is one row short: with 22 rows a page it covers k = 1 to
        // 21, and page 2 covers 22 to 43.
        const long first = page == 1 ? 1 : (page - 1) * geometry.rows_per_page;
        for (long k = first; k < page * geometry.rows_per_page; ++k) {
            if (i == rows.size()) return text;
            if (rows[i].k != k)
                throw std::logic_error("reference row " + std::to_string(rows[i].k) +
                                       " stands where row " + std::to_string(k) + " belongs");
            text += rows[i].text;
            // An escaped row cuts its page short, but the prompt still follows. If another page is
            // asked for and no rows are left, the text ends right after the later header.
            if (rows[i++].escaped) break;
        }
        text += geometry.prompt;
        if (page < pages || trailing_header) text += geometry.later_header;
    }
    return text;
}

namespace ld_text {

std::string first_header()
{
    return format("%4s %20s %20s %25s\n", "k", "real(z[k])", "imag(z[k])", "norm(P[k])");
}

std::string later_header()
{
    return format("%5s %20s %20s %25s\n", "k", "real(z[k])", "imag(z[k])", "norm(P[k])");
}

std::string row(long k, long double re, long double im, long double norm_p)
{
    return format("%5ld %20.14Lf %20.14Lf %25.10Lf\n", k, re, im, norm_p);
}

std::string started_line(long double re, long double im, long period)
{
    return format("Started with=(%21.18Lf %21.18Lf) period=%ld\n", re, im, period);
}

std::string found_line(long double re, long double im, long period)
{
    return format("Found center=(%21.18Lf %21.18Lf) period=%ld\n", re, im, period);
}

const page_geometry& geometry()
{
    static const page_geometry g{22, first_header(), later_header(), prompt};
    return g;
}

}  // namespace ld_text

namespace mp_text {

std::string report(const std::string& start, long typed, long found, const std::string& center)
{
    return "Started with=(\n" + start + "\n) period=" + std::to_string(typed) + "\nFound period " +
           std::to_string(found) + " center=\n" + center + "\n" + last_report_line;
}

const page_geometry& geometry()
{
    static const page_geometry g{rows_per_page, header, header, prompt};
    return g;
}

}  // namespace mp_text

}  // namespace e2e
