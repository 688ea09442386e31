#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mp.h"
#include "reference.h"
#include "tool.h"

namespace deep {

namespace {

// The main set's real islands of period q nearest -2, for q = 3 ... qmax,
// into island[q], each solved at extra_bits + 4q bits (their sizes are
// about 16^-q): from -1.75 for q = 3 and from -2 + (C_{q-1} + 2) / 4 after
// it (the distances to -2 shrink by about 4 a period), checked to be
// nuclei of exact period q.  `each` is called with every island found.
bool real_islands(int qmax, long extra_bits, std::vector<std::unique_ptr<complex>>& island,
                  const std::function<void(int q, const complex& c, const measurement& m)>& each)
{
    island.clear();
    island.resize(qmax + 1);
    for (int q = 3; q <= qmax; ++q) {
        island[q] = std::make_unique<complex>(extra_bits + 4 * q);
        complex& c = *island[q];
        if (q == 3) {
            set_si(c, -175, 0);
            mpfr_div_ui(c.re.v, c.re.v, 100, rn);
        } else {
            set(c, *island[q - 1]);
            mpfr_add_ui(c.re.v, c.re.v, 2, rn);
            mpfr_div_ui(c.re.v, c.re.v, 4, rn);
            mpfr_sub_ui(c.re.v, c.re.v, 2, rn);
        }
        measurement m(128);
        if (!solve_and_measure(q, c, m)) return false;
        if (each) each(q, c, m);
    }
    return true;
}

}  // namespace

// The real islands of period q nearest -2 (the tip of the main set's
// antenna): the cheap deep rows, any depth at a small period.
int cmd_islands(const words& a)
{
    if (a.empty()) usage("islands takes Q...");
    std::vector<int> wanted;
    for (const auto& w : a) wanted.push_back(static_cast<int>(whole(w, 3)));
    std::vector<std::unique_ptr<complex>> island;
    const auto print_if_wanted = [&wanted](int q, const complex& c, const measurement& m) {
        if (std::find(wanted.begin(), wanted.end(), q) != wanted.end())
            print_component("real island", q, c, m, location_digits(m));
    };
    return real_islands(*std::max_element(wanted.begin(), wanted.end()), 160, island, print_if_wanted) ? 0 : 1;
}

// The island chain on the antenna of the minibrot of period P0 whose nucleus
// Newton reaches from (RE0, IM0).  In the renormalised coordinate
// C = (c - c0) / size of that minibrot (size the complex size estimate) the
// islands of period P0 q sit about where the main set's real islands C_q of
// period q nearest -2 sit: sizes about 16^-q, spacings shrinking by about 4
// toward the tip.  The renormalisation is only first order, and the copy is
// bent by a few hundredths near its tip, so only the first two islands are
// solved from their images c0 + size C_q (q = 3, 4); the third from them by
// the main set's ratio of spacings, (C_5 - C_4) / (C_4 - C_3) (the image of
// C_5 itself lies between the bent islands 3 and 4, where Newton finds
// another island of that period); and each next one from the last three,
// the spacings shrinking geometrically toward the tip:
// c_{q+1} = c_q + (c_q - c_{q-1})^2 / (c_{q-1} - c_{q-2}), refined by Newton
// for period P0 (q + 1).  Every island is checked to be a nucleus of exact
// period P0 q; its C converging to the tip shows it is the chain's.
int cmd_chain(const words& a)
{
    if (a.size() != 4) usage("chain takes RE0 IM0 P0 QMAX");
    const std::int64_t p0 = whole(a[2], 1);
    const int qmax = static_cast<int>(whole(a[3], 3));
    const mpfr_prec_t aux = 128;
    complex c0(256);
    read_point(c0, a[0], a[1]);
    measurement m0(aux);
    if (!solve_and_measure(p0, c0, m0)) return 1;
    print_component("minibrot", p0, c0, m0, location_digits(m0));
    const long base_bits = depth_bits(m0.size);

    std::vector<std::unique_ptr<complex>> island;
    if (!real_islands(qmax, 256, island, [](int, const complex&, const measurement&) {})) return 1;

    std::vector<std::unique_ptr<complex>> found(qmax + 1);
    for (int q = 3; q <= qmax; ++q) {
        // the chain's sizes shrink by about 17 = 2^4.1 a step
        const long bits = base_bits + static_cast<long>(4.1 * q) + 160;
        auto c = std::make_unique<complex>(bits);
        scratch s(bits);
        if (q <= 4) {
            // c0 + size C_q
            complex t(bits);
            set(t, *island[q]);
            mul(*c, t, m0.size, s);
            add(*c, *c, c0);
        } else if (q == 5) {
            // c_4 + (c_4 - c_3) (C_5 - C_4) / (C_4 - C_3)
            complex d(bits), e(bits), t(bits);
            sub(d, *found[4], *found[3]);
            sub(e, *island[5], *island[4]);
            sub(t, *island[4], *island[3]);
            div(e, e, t, s);
            mul(*c, d, e, s);
            add(*c, *c, *found[4]);
        } else {
            complex d(bits), e(bits);
            sub(d, *found[q - 1], *found[q - 2]);
            sub(e, *found[q - 2], *found[q - 3]);
            mul(*c, d, d, s);
            div(*c, *c, e, s);
            add(*c, *c, *found[q - 1]);
        }
        const std::int64_t p = p0 * q;
        measurement m(aux);
        if (!solve_and_measure(p, *c, m)) return 1;
        // C = (c - c0) / size0 beside C_q
        complex big_c(bits);
        sub(big_c, *c, c0);
        div(big_c, big_c, m0.size, s);
        print_component("q " + std::to_string(q), p, *c, m, location_digits(m));
        std::printf("  C = %s %s, the main set's island C_q = %s\n", fixed(big_c.re.v, 12).c_str(),
                    fixed(big_c.im.v, 12).c_str(), fixed(island[q]->re.v, 12).c_str());
        found[q] = std::move(c);
    }
    return 0;
}

// The embedded Julia set family: from the minibrot M_0 of period P_0 that
// Newton's method reaches from (RE, IM), each next minibrot M_{n+1} is taken
// from a ring of the embedded Julia set around M_n.  With u = lambda z the
// renormalised orbit near 0 (u -> u^2 + C, C = (c - c_n) / size_n,
// lambda = dz_P/dz_1 at c_n) and p' the step of the nearest approach to 0
// before P_n, the ring of order j holds the nuclei whose orbit makes j
// renormalised steps and then lands on the preimage of 0 beside the cycle
// point z_p': u_j = lambda z_p', period P_{n+1} = j P_n + (P_n - p').  Since
// u_j ~ C^(2^(j-1)) there, the ring is 2^(j-1)-fold; j = 2 is the doubled
// embedded Julia set, whose center holds the next minibrot.  The guess
// C = (lambda z_p')^(1/2^(j-1)) (principal root) is refined by Newton for
// that period, and the result checked to be a nucleus of exact period
// P_{n+1}.  RINGS gives j for each level ("2223": three doubled rings, then
// a four-fold one).  Each step is solved at 2.5 log2(1/size_n) + 160 bits,
// more than M_{n+1} needs (its size exponent grows about 1.7 times in a
// doubled ring, 2 times in a four-fold one).
int cmd_julia(const words& a)
{
    if (a.size() != 4) usage("julia takes P RE IM RINGS");
    std::int64_t p = whole(a[0], 1);
    const std::string rings = a[3];
    const mpfr_prec_t aux = 128;
    auto c = std::make_unique<complex>(256);
    read_point(*c, a[1], a[2]);
    measurement m(aux);
    if (!solve_and_measure(p, *c, m)) return 1;
    for (std::size_t level = 0;; ++level) {
        const long bits = 5 * depth_bits(m.size) / 2 + 160;
        auto cn = std::make_unique<complex>(bits);
        set(*cn, *c);
        c = std::move(cn);
        const auto start = std::chrono::steady_clock::now();
        if (!solve_and_measure(p, *c, m)) return 1;
        print_component("level " + std::to_string(level), p, *c, m, location_digits(m));
        std::printf("  nearest approach before P at %lld; %.2f s at %ld bits\n", static_cast<long long>(m.nearest_step),
                    seconds_since(start), bits);
        std::fflush(stdout);
        if (level == rings.size()) return 0;
        const int j = rings[level] - '0';
        if (j < 1 || j > 9) usage("RINGS is a string of digits 1 to 9");
        scratch s(bits);
        scratch sa(aux);
        complex target(aux), root(aux), guess(bits), tmp(bits);
        mul(target, m.lambda, m.nearest, sa);
        real mag(aux), arg(aux);
        polar(mag, arg, target);
        mpfr_rootn_ui(mag.v, mag.v, 1UL << (j - 1), rn);
        mpfr_div_2ui(arg.v, arg.v, j - 1, rn);
        mpfr_sin_cos(root.im.v, root.re.v, arg.v, rn);
        mpfr_mul(root.re.v, root.re.v, mag.v, rn);
        mpfr_mul(root.im.v, root.im.v, mag.v, rn);
        set(tmp, root);
        mul(guess, tmp, m.size, s);
        add(*c, guess, *c);
        p = j * p + (p - m.nearest_step);
        if (!solve_and_measure(p, *c, m)) return 1;
    }
}

}  // namespace deep
