// The text the orbit pager of either program writes for a number of pages:
// the first header, each page's rows followed by the prompt, and the later
// header between two pages. Both programs share this layout and differ only
// in page size, headers and row format.
#ifndef E2E_PAGE_LAYOUT_H
#define E2E_PAGE_LAYOUT_H

#include <string>
#include <vector>

namespace e2e {

// printf-style formatting into a string, for texts built from the programs'
// own formats.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The answers of a user who presses ENTER at the first n prompts and then
// types `last` (which brings its own newline, or none).
std::string answers_after(long empty_lines, const std::string& last);

struct page_geometry {
    long rows_per_page;         // the first page holds one row fewer
    std::string first_header;
    std::string later_header;
    std::string prompt;
};

struct row_text {
    long k;
    std::string text;   // the whole row with its newline
    bool escaped;       // the orbit left the disk here: the page ends after it
};

// Text of pages 1..pages over the given rows, with the later header after
// the last prompt too when `trailing_header` (the run reached the page
// limit). When the rows run out inside a page the text ends right there, as
// it does when the program is stopped in the middle of a page.
std::string pager_text(const page_geometry& geometry, const std::vector<row_text>& rows,
                       long pages, bool trailing_header);

// The fixed texts of nucleus-ld, each built from the format the program
// writes it with.
namespace ld_text {
inline const std::string banner = "\nVorelka, Ver 1.3, May 12, 1997\n";
inline const std::string prompt = "See a period? What is it? (Press ENTER to keep going.)";
inline const std::string divide_message = "\aERROR in complex object: DIVIDE BY ZERO\n\n";
inline const std::string last_report_line = "Was that the one?\n";

std::string first_header();   // its "k" field one column narrower than the rows
std::string later_header();
std::string row(long k, long double re, long double im, long double norm_p);
std::string started_line(long double re, long double im, long period);
std::string found_line(long double re, long double im, long period);
const page_geometry& geometry();
}  // namespace ld_text

// The fixed texts of nucleus-mp.
namespace mp_text {
inline const std::string banner = "\nVorelka, Ver 1.3M, May 19, 1997\n";
inline const std::string header = " k   real(z[k])   imag(z[k])   norm(P[k])\n";
inline const std::string prompt = "See a period? What is it? (Press ENTER to keep going.)";
inline const std::string last_report_line = "Was that the one?\n";
constexpr long rows_per_page = 45;

// The report, with the numbers already in their printed form.
std::string report(const std::string& start, long typed, long found, const std::string& center);
const page_geometry& geometry();
}  // namespace mp_text

}  // namespace e2e

#endif
