// The text the orbit pager of either program writes for a number of pages:
// the first header, each page's rows followed by the prompt, and the later
// header between two pages. Both programs share this layout and differ only
// in page size, headers and row format.
#ifndef E2E_PAGE_LAYOUT_H
#define E2E_PAGE_LAYOUT_H

#include <string>
#include <vector>

namespace e2e {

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

}  // namespace e2e

#endif
