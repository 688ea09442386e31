#include "find_options.h"

#include <getopt.h>
#include <sys/stat.h>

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

namespace {

// The lines of --help for the options, made from their table below.
std::string options_help();

const std::string help_text =
    "Usage: nucleus-find [OPTION]... REAL [IMAG]\n"
    "Find the hyperbolic components of the Mandelbrot set on the way to the\n"
    "point c = REAL + IMAG i, without being told a period: the period, center,\n"
    "size and shape of each, and whether c lies inside it.  Candidate periods\n"
    "are the steps at which the orbit of 0 at c comes nearer to 0 than ever\n"
    "before; Newton's method finds the center for each, as nucleus-mp does\n"
    "(nucleus-ld with --ld).\n"
    "\n" +
    options_help() +
    "\n"
    "REAL and IMAG are decimal numbers such as -0.31858988 or 1.5e-3; IMAG is 0\n"
    "when left out.  A word that begins with '-' and a digit or '.' is a number.\n"
    "\n"
    "Exit status: 0 when at least one component was found, 1 when none was,\n"
    "2 on a usage error or when output could not be written, 130 or 143 when\n"
    "stopped by SIGINT (Ctrl-C) or SIGTERM (what was found is still written).\n"
    "\n"
    "Example: nucleus-find -.31858988 .62252567\n";

}  // namespace

const char* const find_help_text = help_text.c_str();

// The version is joined on by the compiler's pasting of adjacent string literals, so a build that
// defines NUCLEUS_VERSION must define it as a quoted string.
const char* const find_version_text = "nucleus-find (nucleus) " NUCLEUS_VERSION "\n";

namespace {

// False for NUL as well, so a caller may test the character after a '-' without first checking
// that there is one.
bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// A whole number of digits only, from `low` to `high`.
template <class N>
bool read_whole(const char* word, const char* option_name, long long low, long long high, N& out, std::string& error)
{
    // The digits are checked first because strtoll by itself would accept leading blanks, a sign,
    // or text after the number, as in "+5" or "5x".
    bool ok = *word != '\0';
    for (const char* s = word; *s && ok; ++s) ok = is_digit(*s);
    if (ok) {
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise refuse a good number.
        errno = 0;
        const long long value = std::strtoll(word, nullptr, 10);
        ok = errno == 0 && value >= low && value <= high;
        // Stored only after the range check, so a refused word leaves out as it was. The cast
        // keeps the value as long as the caller's high fits in N.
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
    // Unlike read_whole, this overwrites out even when the word is refused.
    out = word;
    if (out.empty()) error = std::string("invalid argument '' for '--") + option_name + "': a file name is needed";
    return !out.empty();
}

// Whether two names of output files would write one file: the same name,
// the same place by another path (./x and x, a link), or one regular file
// already there.  Two devices (/dev/null) may well be one: written in
// place, neither replaces the other.
bool same_file(const std::string& a, const std::string& b)
{
    if (a == b) return true;
    struct stat sa, sb;
    const bool have_a = ::stat(a.c_str(), &sa) == 0, have_b = ::stat(b.c_str(), &sb) == 0;
    if (have_a && have_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && S_ISREG(sa.st_mode);
    if (have_a || have_b) return false;
    // Neither is there yet: the same name in the same directory.
    auto place = [](const std::string& path, std::string& name) {
        const std::size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        name = slash == std::string::npos ? path : path.substr(slash + 1);
        struct stat sd;
        if (::stat(dir.c_str(), &sd) != 0) return std::make_pair(dev_t(0), ino_t(0));
        return std::make_pair(sd.st_dev, sd.st_ino);
    };
    std::string name_a, name_b;
    const auto dir_a = place(a, name_a), dir_b = place(b, name_b);
    return name_a == name_b && dir_a == dir_b && dir_a.second != 0;
}

// WxH of --view-size: two whole numbers from 1 to max_view_side.
bool read_view_size(const char* word, int& width, int& height, std::string& error)
{
    // Splits at the first 'x': "640x480" gives 640 and 480, while "1x2x3" leaves "2x3" as the
    // height, which the digit test refuses.
    const char* x = std::strchr(word, 'x');
    bool ok = x != nullptr && x != word && x[1] != '\0';
    long long sides[2] = {0, 0};
    const std::string parts[2] = {ok ? std::string(word, static_cast<std::size_t>(x - word)) : "", ok ? x + 1 : ""};
    for (int i = 0; i < 2 && ok; ++i) {
        for (const char ch : parts[i]) ok = ok && is_digit(ch);
        // The limit on length keeps atoll far from overflow. It counts leading zeros too, so
        // "000640" is refused although 640 is in range.
        ok = ok && parts[i].size() <= 5;
        if (ok) sides[i] = std::atoll(parts[i].c_str());
        ok = ok && sides[i] >= 1 && sides[i] <= max_view_side;
    }
    if (!ok) {
        error = std::string("invalid argument '") + word + "' for '--view-size': WIDTHxHEIGHT, each a whole number "
                "from 1 to " + std::to_string(max_view_side) + ", is needed";
        return false;
    }
    // Both sides are stored together, after both have passed, so a bad height does not leave a new
    // width behind.
    width = static_cast<int>(sides[0]);
    height = static_cast<int>(sides[1]);
    return true;
}

// N of --period, --max-period and --candidate-limit: 1 to 2147483647.
template <class N>
bool read_count(const char* word, const char* option_name, N& out, std::string& error)
{
    // The lower limit of 1 keeps 0 free to mean that no period was given, which the check of
    // --radius relies on.
    return read_whole(word, option_name, 1, INT32_MAX, out, error);
}

// -m and --preperiod: a pair needs both of its numbers, and the run is
// one of Misiurewicz points in the multi-precision arithmetic, without
// a disc.
bool misiurewicz_command_ok(const find_command& out, std::string& error)
{
    if (out.period > 0 && out.preperiod == 0) {
        error = "-p with --misiurewicz needs --preperiod=K: a Misiurewicz point is solved for a preperiod and a period";
        return false;
    }
    if (out.preperiod > 0 && out.period == 0) {
        error = "--preperiod needs -p P, the period of the point";
        return false;
    }
    if (static_cast<long long>(out.preperiod) + out.period > max_misiurewicz_orbit) {
        error = "invalid argument '" + std::to_string(out.period) + "' for '--period': with --preperiod=" +
                std::to_string(out.preperiod) + " the period is at most " +
                std::to_string(max_misiurewicz_orbit - out.preperiod);
        return false;
    }
    const char* other = out.ld                    ? "--ld"
                        : !out.radius_word.empty() ? "--radius"
                                                   : nullptr;
    if (other) {
        error = std::string(other) + " cannot be used with --misiurewicz or --preperiod";
        return false;
    }
    return true;
}

// The options, each defined once: getopt_long's list, the short options and
// the lines of --help are made from these rows, in this order.  A row is
//     long name, short name (0: none), the argument's name in --help
//     (nullptr: the option takes none), its help text ('\n' begins a line
//     under it; "{}" stands for the default), the default shown for "{}"
//     (nullptr: none), and how the option's word sets the command (word is
//     the argument as typed, or nullptr; name is the long name, for the
//     messages); --help and --version end the reading where they stand.
struct option_row {
    const char* name;
    char short_name;
    const char* argument;
    const char* help;
    std::string (*shown_default)();
    bool (*take)(const char* word, const char* name, find_command& out, std::string& error);
    bool ends_reading = false;
};

constexpr option_row option_rows[] = {
    {"period", 'p', "N", "solve for this period only (no search)", nullptr,
     [](const char* word, const char* name, find_command& out, std::string& error) {
         return read_count(word, name, out.period, error);
     }},
    {"max-period", 0, "N", "longest orbit searched for candidate periods\n(default {})",
     [] { return std::to_string(default_max_period); },
     [](const char* word, const char* name, find_command& out, std::string& error) {
         out.max_period_given = true;
         return read_count(word, name, out.max_period, error);
     }},
    {"candidate-limit", 0, "N", "stop after N candidate periods that find no new\ncomponent (default {})",
     [] { return std::to_string(default_max_candidates); },
     [](const char* word, const char* name, find_command& out, std::string& error) {
         return read_count(word, name, out.max_candidates, error);
     }},
    {"precision", 0, "BITS",
     "work at BITS bits (default: as many as the start\npoint's digits and each component's size need)", nullptr,
     [](const char* word, const char* name, find_command& out, std::string& error) {
         return read_whole(word, name, min_precision_bits, max_precision_bits, out.precision_bits, error);
     }},
    {"misiurewicz", 'm', nullptr,
     "find Misiurewicz points, z[k+p] = z[k] with k and p\nleast, instead of components",
     nullptr,
     [](const char*, const char*, find_command& out, std::string&) {
         out.misiurewicz = true;
         return true;
     }},
    {"preperiod", 0, "K",
     "with -p P: the Misiurewicz point of preperiod K and\nperiod P (at most: the least pair found is printed)", nullptr,
     [](const char* word, const char* name, find_command& out, std::string& error) {
         out.misiurewicz = true;
         return read_whole(word, name, min_preperiod, max_misiurewicz_orbit - 1, out.preperiod, error);
     }},
    {"radius", 0, "R", "the view of radius R around c: the lowest period of a\nnucleus within R of c, and that component",
     nullptr,
     [](const char* word, const char*, find_command& out, std::string& error) {
         // A positive decimal number: the radius of the view.
         bool nonzero = false;
         for (const char* s = word; *s && *s != 'e' && *s != 'E'; ++s) nonzero = nonzero || (*s >= '1' && *s <= '9');
         if (!is_decimal_word(word) || word[0] == '-' || !nonzero) {
             error = std::string("invalid argument '") + word + "' for '--radius': a positive decimal number is needed";
             return false;
         }
         out.radius_word = word;
         return true;
     }},
    {"disc-limit", 0, "N", "with --radius: walk the balls of at most N discs\n(default {})",
     [] { return std::to_string(default_max_discs); },
     [](const char* word, const char* name, find_command& out, std::string& error) {
         out.disc_limit_given = true;
         return read_count(word, name, out.max_discs, error);
     }},
    {"ld", 0, nullptr, "compute in 80-bit extended reals (default: 176 bits\nand more, as the depth needs)", nullptr,
     [](const char*, const char*, find_command& out, std::string&) {
         out.ld = true;
         return true;
     }},
    {"json", 0, nullptr, "one JSON object per component, one per line", nullptr,
     [](const char*, const char*, find_command& out, std::string&) {
         out.json = true;
         return true;
     }},
    {"plot", 0, "FILE.svg", "also write a picture of the orbit", nullptr,
     [](const char* word, const char* name, find_command& out, std::string& error) {
         return read_file_name(word, name, out.plot_path, error);
     }},
    {"view", 0, "FILE.png", "also write a picture of the plane around c, framed on\nthe smallest component found that holds it (with -m: on\nthe nearest point found)",
     nullptr,
     [](const char* word, const char* name, find_command& out, std::string& error) {
         return read_file_name(word, name, out.view_path, error);
     }},
    {"view-size", 0, "WxH", "the view's size in pixels (default {})",
     [] { return std::to_string(default_view_width) + "x" + std::to_string(default_view_height); },
     [](const char* word, const char*, find_command& out, std::string& error) {
         if (!read_view_size(word, out.view_width, out.view_height, error)) return false;
         out.view_size_given = true;
         return true;
     }},
    {"no-caption", 0, nullptr, "leave the view's caption (period, size, width, depth) out", nullptr,
     [](const char*, const char*, find_command& out, std::string&) {
         out.view_caption = false;
         return true;
     }},
    {"batch", 0, "FILE",
     "the locations of FILE (- for standard input), one a\nline: REAL IMAG [PERIOD]; JSON lines in their order", nullptr,
     [](const char* word, const char*, find_command& out, std::string& error) {
         out.batch = true;
         out.batch_path = word;
         if (out.batch_path.empty()) {
             error = "invalid argument '' for '--batch': a file name, or - for standard input, is needed";
             return false;
         }
         return true;
     }},
    {"jobs", 'j', "N", "run N locations at once (default: the cores there are)", nullptr,
     [](const char* word, const char* name, find_command& out, std::string& error) {
         return read_whole(word, name, 1, max_jobs, out.jobs, error);
     }},
    {"first-line", 0, "N", "number FILE's lines from N (for a part of a larger batch)", nullptr,
     [](const char* word, const char* name, find_command& out, std::string& error) {
         return read_whole(word, name, 1, INT64_MAX / 2, out.first_line, error);
     }},
    {"numbered", 0, nullptr, "each line of FILE begins with its number (as nl -ba)", nullptr,
     [](const char*, const char*, find_command& out, std::string&) {
         out.numbered = true;
         return true;
     }},
    {"help", 'h', nullptr, "display this help and exit", nullptr,
     [](const char*, const char*, find_command& out, std::string&) {
         out.what = find_command::action::help;
         return true;
     },
     true},
    {"version", 0, nullptr, "output version information and exit", nullptr,
     [](const char*, const char*, find_command& out, std::string&) {
         out.what = find_command::action::version;
         return true;
     },
     true},
};

// The code getopt_long hands back for a row: its short name, or one past
// the characters for an option with none.
int code_of(const option_row& o) { return o.short_name != 0 ? o.short_name : 256 + static_cast<int>(&o - option_rows); }

const option_row* option_with_code(int code)
{
    for (const option_row& o : option_rows)
        if (code_of(o) == code) return &o;
    return nullptr;
}

std::vector<option> getopt_options()
{
    std::vector<option> list;
    for (const option_row& o : option_rows)
        list.push_back({o.name, o.argument ? required_argument : no_argument, nullptr, code_of(o)});
    list.push_back({nullptr, 0, nullptr, 0});
    return list;
}

// ":p:j:h": a missing argument is told apart (':'), then each short option.
std::string getopt_short_options()
{
    std::string list = ":";
    for (const option_row& o : option_rows) {
        if (o.short_name == 0) continue;
        list += o.short_name;
        if (o.argument) list += ':';
    }
    return list;
}

// The lines of --help for the options: "  -p, --period=N" with the text from
// the 25th column (two blanks after a longer name), its further lines from
// the 27th.
std::string options_help()
{
    constexpr std::size_t text_column = 24;
    std::string out;
    for (const option_row& o : option_rows) {
        std::string line = o.short_name != 0 ? std::string("  -") + o.short_name + ", " : std::string("      ");
        line += std::string("--") + o.name;
        if (o.argument) line += std::string("=") + o.argument;
        line += std::string(line.size() + 2 <= text_column ? text_column - line.size() : 2, ' ');
        std::string text = o.help;
        const std::size_t at = text.find("{}");
        if (at != std::string::npos && o.shown_default) text.replace(at, 2, o.shown_default());
        for (std::size_t from = 0;;) {
            const std::size_t end = text.find('\n', from);
            line += text.substr(from, end == std::string::npos ? std::string::npos : end - from) + "\n";
            if (end == std::string::npos) break;
            line += std::string(text_column + 2, ' ');
            from = end + 1;
        }
        out += line;
    }
    return out;
}

// "--name=value" or "--name" -> "--name".
std::string long_option_word(const char* word)
{
    // The first '=' ends the name, so "--plot=a=b" gives "--plot".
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
    for (const option_row& o : option_rows) {
        if (std::strncmp(o.name, name.c_str(), name.size()) == 0) {
            matches += (count++ ? ", --" : "--") + std::string(o.name);
        }
    }
    if (count > 1) return "option '" + typed + "' is ambiguous (" + matches + ")";
    return "unrecognized option '" + typed + "'";
}

}  // namespace

bool is_decimal_word(const char* word)
{
    // The number must fill the whole word: for "1e" the scan stops after 1 of 2 characters, so the
    // word is refused. The empty word needs its own test, since a scan that finds nothing also has
    // length 0 and would count as a match.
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

    const std::vector<option> long_options = getopt_options();
    const std::string short_options = getopt_short_options();
    optind = 0;  // a fresh scan (glibc), also when called again
    opterr = 0;  // the messages are ours
    for (;;) {
        const int code = getopt_long(argc, args.data(), short_options.c_str(), long_options.data(), nullptr);
        if (code == -1) break;
        const char* word = optind > 0 ? args[optind - 1] : "";
        if (const option_row* o = option_with_code(code)) {
            if (!o->take(o->argument ? own_text(optarg) : nullptr, o->name, out, error)) return false;
            if (o->ends_reading) return true;
            continue;
        }
        switch (code) {
        case ':': {
            // A missing argument: optopt is the option's code.
            const option_row* o = option_with_code(optopt);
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

    if (out.misiurewicz && !misiurewicz_command_ok(out, error)) return false;
    if (!out.radius_word.empty() && (out.period > 0 || out.ld)) {
        error = std::string("--radius cannot be used with ") + (out.ld ? "--ld" : "--period") +
                ": it finds the lowest period in the disc itself, in the multi-precision arithmetic";
        return false;
    }
    if (out.disc_limit_given && out.radius_word.empty()) {
        error = "--disc-limit is for --radius";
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
    if ((out.view_size_given || !out.view_caption) && out.view_path.empty()) {
        error = std::string(out.view_size_given ? "--view-size" : "--no-caption") + " is for --view";
        return false;
    }
    if (!out.plot_path.empty() && same_file(out.plot_path, out.view_path)) {
        error = "--plot and --view name the same file '" + out.view_path + "'";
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
