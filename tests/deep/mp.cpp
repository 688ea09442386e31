#include "mp.h"

#include <cstdlib>
#include <memory>

namespace deep {

bool parse(real& x, const std::string& word)
{
    if (word.empty()) return false;
    // mpfr_strtofr also takes "inf", "nan", hexadecimal and leading blanks;
    // the table holds plain decimals only.
    for (const char ch : word) {
        if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+' || ch == 'e' || ch == 'E')) return false;
    }
    char* end = nullptr;
    mpfr_strtofr(x.v, word.c_str(), &end, 10, rn);
    return end != word.c_str() && *end == '\0';
}

namespace {

std::string printed(const char* format, int digits, const mpfr_t x)
{
    char* text = nullptr;
    if (mpfr_asprintf(&text, format, digits, x) < 0) std::abort();
    std::string s(text);
    mpfr_free_str(text);
    return s;
}

}  // namespace

std::string fixed(const mpfr_t x, long digits)
{
    std::string s = printed("%.*Rf", static_cast<int>(digits), x);
    // A value that rounds to zero at this many digits is written as 0,
    // without a sign.
    if (s.find_first_not_of("-0.") == std::string::npos) return "0";
    return s;
}

std::string scientific(const mpfr_t x, int digits) { return printed("%.*Re", digits - 1, x); }

}  // namespace deep
