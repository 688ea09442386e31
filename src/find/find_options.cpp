#include "find_options.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "decimal_scan.h"
#include "find_run.h"

#ifndef NUCLEUS_VERSION
#define NUCLEUS_VERSION "unknown"
#endif

const char* const find_help_text =
    "Usage: nucleus-find [OPTION]... REAL [IMAG]\n"
    "Find the hyperbolic components of the Mandelbrot set on the way to the\n"
    "point c = REAL + IMAG i, without being told a period: the period, center,\n"
    "size and shape of each, and whether c lies inside it.  Candidate periods\n"
    "are the steps at which the orbit of 0 at c comes nearer to 0 than ever\n"
    "before; Newton's method finds the center for each, as nucleus-mp does\n"
    "(nucleus-ld with --ld).\n"
    "\n"
    "  -p, --period=N        solve for this period only (no search)\n"
    "      --max-period=N    longest orbit searched for candidate periods\n"
    "                          (default 10000000)\n"
    "      --candidate-limit=N  stop after N candidate periods that find no new\n"
    "                          component (default 32)\n"
    "      --precision=BITS  work at BITS bits (default: as many as the start\n"
    "                          point's digits and each component's size need)\n"
    "      --radius=R        the view of radius R around c: the lowest period of a\n"
    "                          nucleus within R of c, and that component\n"
    "      --ld              compute in 80-bit extended reals (default: 176 bits\n"
    "                          and more, as the depth needs)\n"
    "      --json            one JSON object per component, one per line\n"
    "      --plot=FILE.svg   also write a picture of the orbit\n"
    "      --view=FILE.png   also write a picture of the plane around c, framed on\n"
    "                          the smallest component found that holds it\n"
    "      --view-size=WxH   the view's size in pixels (default 640x480)\n"
    "      --batch=FILE      the locations of FILE (- for standard input), one a\n"
    "                          line: REAL IMAG [PERIOD]; JSON lines in their order\n"
    "  -j, --jobs=N          run N locations at once (default: the cores there are)\n"
    "      --first-line=N    number FILE's lines from N (for a part of a larger batch)\n"
    "      --numbered        each line of FILE begins with its number (as nl writes it)\n"
    "  -h, --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "\n"
    "REAL and IMAG are decimal numbers such as -0.31858988 or 1.5e-3; IMAG is 0\n"
    "when left out.  A word that begins with '-' and a digit or '.' is a number.\n"
    "\n"
    "Exit status: 0 when at least one component was found, 1 when none was,\n"
    "2 on a usage error or when output could not be written, 130 or 143 when\n"
    "stopped by SIGINT (Ctrl-C) or SIGTERM (what was found is still written).\n"
    "\n"
    "Example: nucleus-find -.31858988 .62252567\n";

const char* const find_version_text = "nucleus-find (nucleus) " NUCLEUS_VERSION "\n";

namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// Codes of the options that have no short form.
enum : int {
    opt_max_period = 256,
    opt_candidate_limit,
    opt_precision,
    opt_ld,
    opt_json,
    opt_plot,
    opt_view,
    opt_view_size,
    opt_batch,
    opt_first_line,
    opt_numbered,
    opt_radius,
    opt_version
};

const option long_options[] = {
    {"period", required_argument, nullptr, 'p'},
    {"max-period", required_argument, nullptr, opt_max_period},
    {"candidate-limit", required_argument, nullptr, opt_candidate_limit},
    {"precision", required_argument, nullptr, opt_precision},
    {"ld", no_argument, nullptr, opt_ld},
    {"json", no_argument, nullptr, opt_json},
    {"plot", required_argument, nullptr, opt_plot},
    {"view", required_argument, nullptr, opt_view},
    {"view-size", required_argument, nullptr, opt_view_size},
    {"batch", required_argument, nullptr, opt_batch},
    {"jobs", required_argument, nullptr, 'j'},
    {"first-line", required_argument, nullptr, opt_first_line},
    {"numbered", no_argument, nullptr, opt_numbered},
    {"radius", required_argument, nullptr, opt_radius},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, opt_version},
    {nullptr, 0, nullptr, 0},
};

const option* option_with_code(int code)
{
    for (const option* o = long_options; o->name; ++o)
        if (o->val == code) return o;
    return nullptr;
}

// "--name=value" or "--name" -> "--name".
std::string long_option_word(const char* word)
{
    const char* eq = std::strchr(word, '=');
    return eq ? std::string(word, static_cast<std::size_t>(eq - word)) : std::string(word);
}

// The message for a long option word that getopt_long did not take.
std::string unknown_long_option(const char* word)
{
    const std::string typed = long_option_word(word);
    const std::string name = typed.substr(2);
    std::string matches;
    int count = 0;
    for (const option* o = long_options; o->name; ++o) {
        if (std::strncmp(o->name, name.c_str(), name.size()) == 0) {
            matches += (count++ ? ", --" : "--") + std::string(o->name);
        }
    }
    if (count > 1) return "option '" + typed + "' is ambiguous (" + matches + ")";
    return "unrecognized option '" + typed + "'";
}

// A whole number of digits only, from `low` to `high`.
template <class N>
bool read_whole(const char* word, const char* option_name, long long low, long long high, N& out, std::string& error)
{
    bool ok = *word != '\0';
    for (const char* s = word; *s && ok; ++s) ok = is_digit(*s);
    if (ok) {
        errno = 0;
        const long long value = std::strtoll(word, nullptr, 10);
        ok = errno == 0 && value >= low && value <= high;
        if (ok) out = static_cast<N>(value);
    }
    if (!ok) {
        error = std::string("invalid argument '") + word + "' for '--" + option_name + "': a whole number from " +
                std::to_string(low) + " to " + std::to_string(high) + " is needed";
    }
    return ok;
}

// FILE of --plot and --view: any name but an empty one.
bool read_file_name(const char* word, const char* option_name, std::string& out, std::string& error)
{
    out = word;
    if (out.empty()) error = std::string("invalid argument '' for '--") + option_name + "': a file name is needed";
    return !out.empty();
}

// WxH of --view-size: two whole numbers from 1 to max_view_side.
bool read_view_size(const char* word, int& width, int& height, std::string& error)
{
    const char* x = std::strchr(word, 'x');
    bool ok = x != nullptr && x != word && x[1] != '\0';
    long long sides[2] = {0, 0};
    const std::string parts[2] = {ok ? std::string(word, static_cast<std::size_t>(x - word)) : "", ok ? x + 1 : ""};
    for (int i = 0; i < 2 && ok; ++i) {
        for (const char ch : parts[i]) ok = ok && is_digit(ch);
        ok = ok && parts[i].size() <= 5;
        if (ok) sides[i] = std::atoll(parts[i].c_str());
        ok = ok && sides[i] >= 1 && sides[i] <= max_view_side;
    }
    if (!ok) {
        error = std::string("invalid argument '") + word + "' for '--view-size': WIDTHxHEIGHT, each a whole number "
                "from 1 to " + std::to_string(max_view_side) + ", is needed";
        return false;
    }
    width = static_cast<int>(sides[0]);
    height = static_cast<int>(sides[1]);
    return true;
}

// N of --period, --max-period and --candidate-limit: 1 to 2147483647.
template <class N>
bool read_count(const char* word, const char* option_name, N& out, std::string& error)
{
    return read_whole(word, option_name, 1, INT32_MAX, out, error);
}

}  // namespace

bool is_decimal_word(const char* word)
{
    const std::size_t length = std::strlen(word);
    return length > 0 && scan_decimal(word, length).length == length;
}

bool read_find_command(int argc, char** argv, find_command& out, std::string& error)
{
    out = find_command();
    // getopt_long would take "-.5" for the options '.' and '5'.  Such words
    // are handed to it in disguise, as words that do not begin with '-',
    // and given back their own text wherever they come out: as operands, or
    // as the argument of an option ("-p -3" is then a bad N, not an
    // unknown option '3').
    std::vector<std::string> disguises;
    disguises.reserve(static_cast<std::size_t>(argc));
    std::vector<char*> args;
    std::map<const char*, const char*> original;
    for (int i = 0; i < argc; ++i) {
        char* word = argv[i];
        if (i > 0 && word[0] == '-' && (is_digit(word[1]) || word[1] == '.')) {
            disguises.push_back(std::string("N") + word);
            char* disguised = disguises.back().data();
            original[disguised] = word;
            word = disguised;
        }
        args.push_back(word);
    }
    args.push_back(nullptr);
    const auto own_text = [&](const char* word) {
        const auto it = original.find(word);
        return it == original.end() ? word : it->second;
    };

    optind = 0;  // a fresh scan (glibc), also when called again
    opterr = 0;  // the messages are ours
    for (;;) {
        const int code = getopt_long(argc, args.data(), ":p:j:h", long_options, nullptr);
        if (code == -1) break;
        const char* word = optind > 0 ? args[optind - 1] : "";
        switch (code) {
        case 'p':
            if (!read_count(own_text(optarg), "period", out.period, error)) return false;
            break;
        case opt_max_period:
            if (!read_count(own_text(optarg), "max-period", out.max_period, error)) return false;
            break;
        case opt_candidate_limit:
            if (!read_count(own_text(optarg), "candidate-limit", out.max_candidates, error)) return false;
            break;
        case opt_precision:
            if (!read_whole(own_text(optarg), "precision", min_precision_bits, max_precision_bits, out.precision_bits,
                            error))
                return false;
            break;
        case opt_batch:
            out.batch = true;
            out.batch_path = own_text(optarg);
            if (out.batch_path.empty()) {
                error = "invalid argument '' for '--batch': a file name, or - for standard input, is needed";
                return false;
            }
            break;
        case 'j':
            if (!read_whole(own_text(optarg), "jobs", 1, max_jobs, out.jobs, error)) return false;
            break;
        case opt_first_line:
            if (!read_whole(own_text(optarg), "first-line", 1, INT64_MAX / 2, out.first_line, error)) return false;
            break;
        case opt_numbered: out.numbered = true; break;
        case opt_radius: {
            const char* r = own_text(optarg);
            // A positive decimal number: the radius of the view.
            bool nonzero = false;
            for (const char* s = r; *s && *s != 'e' && *s != 'E'; ++s) nonzero = nonzero || (*s >= '1' && *s <= '9');
            if (!is_decimal_word(r) || r[0] == '-' || !nonzero) {
                error = std::string("invalid argument '") + r + "' for '--radius': a positive decimal number is needed";
                return false;
            }
            out.radius_word = r;
            break;
        }
        case opt_ld: out.ld = true; break;
        case opt_json: out.json = true; break;
        case opt_plot:
            if (!read_file_name(own_text(optarg), "plot", out.plot_path, error)) return false;
            break;
        case opt_view:
            if (!read_file_name(own_text(optarg), "view", out.view_path, error)) return false;
            break;
        case opt_view_size:
            if (!read_view_size(own_text(optarg), out.view_width, out.view_height, error)) return false;
            out.view_size_given = true;
            break;
        case 'h': out.what = find_command::action::help; return true;
        case opt_version: out.what = find_command::action::version; return true;
        case ':': {
            // A missing argument: optopt is the option's code.
            const option* o = option_with_code(optopt);
            if (std::strncmp(word, "--", 2) == 0 && o)
                error = std::string("option '--") + o->name + "' requires an argument";
            else
                error = std::string("option requires an argument -- '") + static_cast<char>(optopt) + "'";
            return false;
        }
        default:  // '?'
            if (optopt == 0) {
                error = unknown_long_option(word);
            } else if (option_with_code(optopt) && std::strncmp(word, "--", 2) == 0) {
                error = "option '" + long_option_word(word) + "' doesn't allow an argument";
            } else {
                error = std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
            }
            return false;
        }
    }

    if (!out.radius_word.empty() && (out.period > 0 || out.ld)) {
        error = std::string("--radius cannot be used with ") + (out.ld ? "--ld" : "--period") +
                ": it finds the lowest period in the disc itself, in the multi-precision arithmetic";
        return false;
    }
    if (out.ld && out.precision_bits > 0) {
        error = "--precision cannot be used with --ld, whose precision is the 64 bits of the 80-bit format";
        return false;
    }
    std::vector<const char*> operands;
    for (int i = optind; i < argc; ++i) operands.push_back(own_text(args[static_cast<std::size_t>(i)]));
    if ((out.numbered || out.first_line != 1 || out.jobs != 0) && !out.batch) {
        error = std::string(out.numbered ? "--numbered" : out.jobs != 0 ? "--jobs" : "--first-line") +
                " is for --batch";
        return false;
    }
    if (out.view_size_given && out.view_path.empty()) {
        error = "--view-size is for --view";
        return false;
    }
    if (out.numbered && out.first_line != 1) {
        error = "--first-line cannot be used with --numbered, whose lines carry their numbers";
        return false;
    }
    if (out.batch) {
        // The locations come from the file, and each has its own results.
        if (!operands.empty()) {
            error = std::string("extra operand '") + operands[0] + "': with --batch the locations come from its file";
            return false;
        }
        if (!out.plot_path.empty() || !out.view_path.empty()) {
            error = std::string(out.plot_path.empty() ? "--view" : "--plot") +
                    " cannot be used with --batch: a picture is of one location";
            return false;
        }
        return true;
    }
    if (operands.empty()) {
        error = "missing operand REAL (the real part of the start point)";
        return false;
    }
    if (operands.size() > 2) {
        error = std::string("extra operand '") + operands[2] + "'";
        return false;
    }
    for (const char* word : operands) {
        if (!is_decimal_word(word)) {
            error = std::string("invalid number '") + word + "'";
            return false;
        }
        if (!decimal_in_range(word)) {
            error = std::string("invalid number '") + word + "': out of range";
            return false;
        }
    }
    out.real_word = operands[0];
    if (operands.size() == 2) out.imag_word = operands[1];
    return true;
}
