// The kit under the real multi-precision solver: the centers it reaches and
// the heap allocations of a whole solve, which must not grow with the
// period.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mp_edition.h"
#include "solver.h"

// Every allocation of the process (operator new, GMP and MPFR included)
// comes through malloc and friends; these wrappers count them while
// counting is on and hand them to the C library's allocator.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {
bool counting = false;
long allocations = 0;
void note_allocation()
{
    if (counting) ++allocations;
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) noexcept
{
    note_allocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept
{
    note_allocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) noexcept
{
    note_allocation();
    return __libc_realloc(block, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    note_allocation();
    return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    note_allocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept
{
    note_allocation();
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    *out = block;
    return 0;
}
void free(void* block) noexcept { __libc_free(block); }
}

namespace {

mpreal from_text(const char* text) { return mpreal(text, std::strlen(text)); }

mpcomplex point(const char* re, const char* im) { return mpcomplex(from_text(re), from_text(im)); }

struct solve_case {
    const char* start_re;
    const char* start_im;
    std::int32_t period;
    const char* center_re;  // 40 significant digits
    const char* center_im;
};

std::ostream& operator<<(std::ostream& out, const solve_case& c) { return out << "period " << c.period; }

const solve_case solve_cases[] = {
    {"-0.125", "1.25", 4, "-0.1565201668337550617989866507878193139001", "1.032247108922831801671601532430193793578"},
    {"-.31858988", ".62252567", 304, "-0.3185909308055748609654761486814793989240",
     "0.6225250864425321246625414213043365555623"},
    {"-0.31856978", "0.62255716", 1900, "-0.3185697815517861284133036059572111178197",
     "0.6225571574655532510421723702021658459393"},
    {"-0.3053724787377", "0.6211969839166", 3275, "-0.3053724787377195523636276027797390933618",
     "0.6211969839165853838322679245364984883810"},
};

// Within half a unit of the 40th significant digit of the quoted values
// (all below 1 in magnitude except 1.03..., whose 40th digit is at 1e-39).
bool near(const mpreal& x, const char* text, const char* bound)
{
    const mpreal d = x - from_text(text);
    return abs(mpcomplex(d, mpreal(0.0L))) < from_text(bound);
}

class solve_table : public ::testing::TestWithParam<solve_case> {};

TEST_P(solve_table, reaches_the_center_to_forty_digits)
{
    const solve_case& c = GetParam();
    const mpcomplex center = solve_nucleus<mp_edition>(c.period, point(c.start_re, c.start_im));
    const char* bound = c.period == 4 ? "5e-40" : "5e-41";
    EXPECT_TRUE(near(real(center), c.center_re, bound)) << real(center);
    EXPECT_TRUE(near(imag(center), c.center_im, bound)) << imag(center);
}

INSTANTIATE_TEST_SUITE_P(mp_solver, solve_table, ::testing::ValuesIn(solve_cases));

long allocations_of_solve(std::int32_t period, const mpcomplex& start)
{
    allocations = 0;
    counting = true;
    const mpcomplex center = solve_nucleus<mp_edition>(period, start);
    counting = false;
    EXPECT_FALSE(center == mpcomplex());
    return allocations;
}

TEST(mp_solver, allocations_do_not_grow_with_the_period)
{
    // Start-up: whatever MPFR sets up on first use is not counted.
    solve_nucleus<mp_edition>(4, point("-0.125", "1.25"));

    const long at_304 = allocations_of_solve(304, point("-.31858988", ".62252567"));
    const long at_3275 = allocations_of_solve(3275, point("-0.3053724787377", "0.6211969839166"));
    EXPECT_EQ(at_304, at_3275);
    // Values keep their significands inside themselves, and the bound's
    // text is read without MPFR's heap-using conversion: none at all.
    EXPECT_EQ(at_304, 0);
    EXPECT_EQ(at_3275, 0);
}

}  // namespace
