// Output speed: the number format of the multi-precision edition and the
// orbit pager's rows in both editions.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "bench_support.h"
#include "pager.h"

namespace {

// A stream buffer that takes every character and keeps none.
class null_buffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct format_case {
    const char* name;
    const char* text;
};

// A coordinate and a multiplier norm as the rows and the report show them,
// a value in exponential notation, and the two ends of the range: the
// exponents near 10^9863 are what the rows of c = -2 print.
constexpr format_case format_cases[] = {
    {"coordinate", "-0.3185909308055748609654761486814793989240"},
    {"norm_p", "4750.122208672411709559"},
    {"small", "3.496285121934609e-17"},
    {"e9038", "1.4e9038"},
    {"largest", "1e99999"},
};

void format_mp(benchmark::State& state, const format_case* c, int precision)
{
    const mpreal x(c->text, std::strlen(c->text));
    null_buffer sink;
    std::ostream out(&sink);
    out.precision(precision);
    for (auto _ : state) out << x;
    state.SetItemsProcessed(state.iterations());
}

// While alive, standard input reads from /dev/null (every prompt is
// answered by the end of input, so the pager runs to its page limit) and
// standard output goes there too.
class console_to_null {
public:
    console_to_null()
    {
        std::cout.flush();
        std::fflush(stdout);
        saved_in_ = dup(0);
        saved_out_ = dup(1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        close(null);
    }
    ~console_to_null()
    {
        std::cout.flush();
        std::fflush(stdout);
        dup2(saved_in_, 0);
        dup2(saved_out_, 1);
        close(saved_in_);
        close(saved_out_);
        std::clearerr(stdin);
    }
    console_to_null(const console_to_null&) = delete;
    console_to_null& operator=(const console_to_null&) = delete;

private:
    int saved_in_;
    int saved_out_;
};

// The edition's pager with its own rows, headers and prompts, cut to a
// number of pages (or the edition's own limit) and counting its rows.
template <class E, std::int32_t pages>
struct paged : E {
    static constexpr std::int32_t page_limit = pages + 1;
    static inline long rows = 0;
    static void write_row(std::int32_t k, const typename E::complex_type& z,
                          const typename E::real_type& norm_p)
    {
        ++rows;
        E::write_row(k, z, norm_p);
    }
};

template <class Pager>
void pager(benchmark::State& state, const char* re, const char* im)
{
    const typename Pager::complex_type c(Pager::word_to_real(re), Pager::word_to_real(im));
    Pager::rows = 0;
    {
        console_to_null quiet;
        for (auto _ : state) {
            std::int32_t period = run_orbit_pager<Pager>(c);
            benchmark::DoNotOptimize(period);
        }
    }
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(Pager::rows), benchmark::Counter::kIsRate);
}

const bool registered = [] {
    for (const format_case& c : format_cases) {
        for (int precision : {19, 37}) {
            const std::string name = std::string("format_mp/") + c.name + "/" + std::to_string(precision);
            benchmark::RegisterBenchmark(name.c_str(), format_mp, &c, precision);
        }
    }
    // 100 pages at the start point of period 304, whose orbit stays bounded.
    benchmark::RegisterBenchmark("pager_ld/p304", pager<paged<ld_edition, 100>>, "-0.31858988", "0.62252567")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("pager_mp/p304", pager<paged<mp_edition, 100>>, "-0.31858988", "0.62252567")
        ->Unit(benchmark::kMillisecond);
    // All 2221 pages at c = -2: from row 8190 on the norm of P stays at the
    // largest value of the kit, about 7.1e9863.
    benchmark::RegisterBenchmark("pager_mp/-2", pager<paged<mp_edition, mp_edition::page_limit - 1>>, "-2", "0")
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
