#include "page_layout.h"

#include <stdexcept>

namespace e2e {

std::string pager_text(const page_geometry& geometry, const std::vector<row_text>& rows,
                       long pages, bool trailing_header)
{
    std::string text = geometry.first_header;
    std::size_t i = 0;
    for (long page = 1; page <= pages; ++page) {
        const long first = page == 1 ? 1 : (page - 1) * geometry.rows_per_page;
        for (long k = first; k < page * geometry.rows_per_page; ++k) {
            if (i == rows.size()) return text;
            if (rows[i].k != k)
                throw std::logic_error("reference row " + std::to_string(rows[i].k) +
                                       " stands where row " + std::to_string(k) + " belongs");
            text += rows[i].text;
            if (rows[i++].escaped) break;
        }
        text += geometry.prompt;
        if (page < pages || trailing_header) text += geometry.later_header;
    }
    return text;
}

}  // namespace e2e
