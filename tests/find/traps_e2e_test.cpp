// The traps of nucleus-find, each said where it lies: a forced precision
// that cannot solve a candidate, a c that --ld rounds, a multiplier within
// its uncertainty of 1, a c so large that the orbit escapes at once, an
// exact c, a word beyond the kit's range.  Each claim is also run where it
// is false.  The expected values are known math (the cusp 1/4 and the
// bulb point -3/4 have |mu| = 1 exactly; any |c| > 2 escapes at step 1;
// -2 walks 0, -2, 2, 2, ... exactly; 2^32767 is about 7.08e+9863) or were
// computed apart in Python's fractions (the 64-bit numbers nearest the
// decimal words, to 21 digits).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find_e2e_support.h"

namespace {

using namespace find_e2e;

const char* const usage_hint = "Try 'nucleus-find --help' for more information.\n";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The period-3 bulb's nucleus lies 0.009 from -0.13 + 0.74i, which it
// holds; at a forced 64 bits Newton's method for it stalls (the -p solve
// has always said so), and the search says it too, in a note and at the
// end, where it used to list period 1 alone and end as if nothing were
// there.  At 128 bits the same search solves it: no note.
TEST(FindTraps, ForcedPrecisionThatCannotSolveACandidateSaysSo)
{
    const std::string note =
        "note: period 3: Newton's method stalled at the limit of the working precision of 64 bits (--precision); "
        "more may solve it\n";
    const auto low = run_find({"--precision=64", "--max-period=1000", "-0.13", "0.74"});
    EXPECT_EQ(low.exit_status, 0);  // period 1 was found
    EXPECT_EQ(low.err, "");
    EXPECT_TRUE(has(low.out, note)) << low.out;
    EXPECT_TRUE(has(low.out, "end: the walk reached the step limit of 1000 (--max-period) without finding a component "
                             "that holds c, and the working precision of 64 bits could not solve period 3; "
                             "c = -0.13 + 0.74i\n"))
        << low.out;
    const auto json = run_find({"--json", "--precision=64", "--max-period=1000", "-0.13", "0.74"});
    EXPECT_TRUE(has(json.out,
                    "{\"end\": \"step_limit\", \"precision_stalled\": [3], \"last_step\": 1000, \"c_re\": \"-0.13\", "
                    "\"c_im\": \"0.74\"}\n"))
        << json.out;

    const auto enough = run_find({"--precision=128", "--max-period=1000", "-0.13", "0.74"});
    EXPECT_EQ(enough.exit_status, 0);
    EXPECT_FALSE(has(enough.out, "note:")) << enough.out;
    EXPECT_TRUE(has(enough.out, "\n     3  -0.12256116687665361997")) << enough.out;
    EXPECT_TRUE(has(enough.out, "end: c lies inside the component of period 3")) << enough.out;
}

// --ld holds c in 64 bits: a word it rounds is echoed as typed, with a
// note of the number held; a word it holds exactly gets no note.
TEST(FindTraps, LdSaysWhenCWasRounded)
{
    const auto r = run_find({"--ld", "-p", "304", "-.31858988", ".62252567"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(has(r.out, "note: c was rounded to 64-bit extended reals: -0.318589879999999999989 + "
                           "0.622525669999999999992i\n"
                           "end: the given period 304 was solved; c = -.31858988 + .62252567i\n"))
        << r.out;

    const auto exact = run_find({"--ld", "-p", "2", "-1", "0.5"});
    EXPECT_FALSE(has(exact.out, "note:")) << exact.out;
    EXPECT_TRUE(has(exact.out, "; c = -1 + 0.5i\n")) << exact.out;
    // Without --ld the kit reads the digits it is given: nothing rounded.
    const auto kit = run_find({"-p", "304", "-.31858988", ".62252567"});
    EXPECT_FALSE(has(kit.out, "note:")) << kit.out;
}

// At 1/4 (the cusp) and at -3/4 (where the period-2 bulb meets the
// cardioid) |mu| is exactly 1, and in 64 bits the interior test comes out
// within its own uncertainty of it (0.99997 at 1/4): contains_start cannot
// be told, not yes.  Just inside, at 0.2499, |mu| = 1 - sqrt(1 - 4c) = 0.98:
// yes; at -0.7, |mu| = sqrt(3.8) - 1 = 0.949: yes.
TEST(FindTraps, MultiplierWithinItsRoundingOfOneCannotTell)
{
    struct tell_case {
        std::vector<std::string> words;
        std::vector<std::string> said;  // contains_start of each component listed, in order
    };
    const tell_case cases[] = {
        {{"0.25", "0"}, {"null"}},
        {{"-0.75", "0"}, {"null", "null"}},
        {{"0.2499", "0"}, {"true"}},
        {{"-0.7", "0"}, {"true"}},
    };
    for (const auto& x : cases) {
        std::vector<std::string> words = {"--ld", "--json", "--max-period=1000"};
        words.insert(words.end(), x.words.begin(), x.words.end());
        SCOPED_TRACE(x.words[0]);
        const auto r = run_find(words);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        std::vector<std::string> said;
        for (const auto& line : lines_of(r.out)) {
            const auto at = line.find("\"contains_start\": ");
            if (at == std::string::npos) continue;
            const auto from = at + 18;
            said.push_back(line.substr(from, line.find(',', from) - from));
        }
        EXPECT_EQ(said, x.said) << r.out;
        const bool inside = x.said.back() == "true";
        EXPECT_EQ(has(r.out, "{\"end\": \"inside\""), inside) << r.out;
    }
    const auto table = run_find({"--ld", "--max-period=1000", "0.25", "0"});
    EXPECT_TRUE(has(table.out, " cannot tell ")) << table.out;
}

// Any |c| > 2 escapes at step 1; from 6e25 (or 1e9863, near the top of the
// range) the rounding of the first step is far above a sixteenth, and the
// end was `precision`.  At 176 bits and at a forced 300.
TEST(FindTraps, HugeCEscapesAtStepOne)
{
    const std::string err =
        "nucleus-find: no component found: the orbit of 0 escaped at step 1, before any candidate period\n";
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"6e25", "0"}, {"--precision=300", "6e25", "0"}, {"0", "-6e25"}}) {
        SCOPED_TRACE(words[0]);
        const auto r = run_find(words);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, err);
        EXPECT_TRUE(has(r.out, "end: the orbit of 0 escaped at step 1: c lies outside the set; c = ")) << r.out;
    }
    const auto top = run_find({"--json", "1e9863", "0"});
    EXPECT_TRUE(has(top.out, "{\"end\": \"escaped\"")) << top.out;
}

// -2 is exact, and so is its orbit 0, -2, 2, 2, ...: the walk goes to the
// step limit (it stopped at step 85 asking for more digits).  An exact c
// whose walk does end for the precision (-1.5 at 64 bits, chaotic) is told
// of --precision only; an inexact one (-1.4999 ...) of more digits too.
TEST(FindTraps, ExactCIsNeverToldToGiveMoreDigits)
{
    const auto r = run_find({"--json", "--max-period=1000", "-2", "0"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(has(r.out, "{\"end\": \"step_limit\", \"last_step\": 1000, \"c_re\": \"-2\", \"c_im\": \"0\"}\n"))
        << r.out;
    const auto i = run_find({"--json", "--max-period=1000", "0", "1"});
    EXPECT_TRUE(has(i.out, "{\"end\": \"step_limit\", \"last_step\": 1000")) << i.out;

    const auto exact = run_find({"--precision=64", "-1.5", "0"});
    EXPECT_TRUE(has(exact.out, "(c is exact: --precision takes the walk further)")) << exact.out;
    EXPECT_FALSE(has(exact.out, "more digits")) << exact.out;
    const auto inexact = run_find({"--precision=64", "-1.4999", "0"});
    EXPECT_TRUE(has(inexact.out, "(more digits in c, or --precision, take the walk further)")) << inexact.out;
}

// A word beyond the kit's range (2^32767, about 7.08e+9863) is a usage
// error, on the command line and on a line of a batch; 1e9863 lies within.
TEST(FindTraps, WordBeyondTheRangeIsAUsageError)
{
    for (const char* word : {"1e999999", "-8e9863", "1e9864"}) {
        SCOPED_TRACE(word);
        expect_run(run_find({word, "0"}), 2, "",
                   std::string("nucleus-find: invalid number '") + word + "': out of range\n" + usage_hint);
        expect_run(run_find({"0", word}), 2, "",
                   std::string("nucleus-find: invalid number '") + word + "': out of range\n" + usage_hint);
    }
    EXPECT_EQ(run_find({"1e9863", "0"}).exit_status, 1);  // escapes: no component

    auto request = find_request({"--batch=-"});
    request.input = "1e999999 0\n";
    const auto batch = e2e::run(request);
    EXPECT_EQ(batch.exit_status, 2);
    EXPECT_EQ(batch.out, "{\"line\": 1, \"error\": \"invalid number '1e999999': out of range\"}\n");
    EXPECT_EQ(batch.err, "nucleus-find: line 1: invalid number '1e999999': out of range\n");
}

}  // namespace
