// Runs a program the way a user at a shell would: argument words, bytes on
// standard input, and everything it writes on standard output and standard
// error captured exactly, with its exit status. All three streams are pipes,
// so the program sees a non-terminal and buffers as it would in a pipeline.
#ifndef E2E_HARNESS_H
#define E2E_HARNESS_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// Where the program's standard output goes.
enum class output_kind {
    captured,      // a pipe, read into run_result::out
    file,          // the file run_request::output_path, opened for writing (created, truncated)
    closed,        // no descriptor 1 at all, as after ">&-"
    reader_gone,   // a pipe whose reading end is already closed: a write raises SIGPIPE
};

struct run_request {
    std::string program;                // path that is executed
    std::optional<std::string> argv0;   // name the program sees; the path when unset
    std::vector<std::string> words;     // argument words after the name
    std::string input;                  // bytes written to standard input, then closed
    double timeout_seconds = 120.0;     // the child is killed when it runs longer
    // Standard input opened read-only from this path instead of the bytes of
    // `input` (a directory, say, whose every read fails).
    std::optional<std::string> input_path;
    output_kind output = output_kind::captured;
    std::string output_path;            // for output_kind::file
    // When set, the largest file the program may write (RLIMIT_FSIZE), with
    // SIGXFSZ ignored: a write past it fails with EFBIG, the way a file
    // system runs full in the middle of a run.
    std::optional<long long> file_size_limit;
};

// A request with the common fields set and every other one at its default.
inline run_request make_request(std::string program, std::optional<std::string> argv0,
                                std::vector<std::string> words, std::string input,
                                double timeout_seconds = 120.0)
{
    run_request request;
    request.program = std::move(program);
    request.argv0 = std::move(argv0);
    request.words = std::move(words);
    request.input = std::move(input);
    request.timeout_seconds = timeout_seconds;
    return request;
}

struct run_result {
    std::string out;          // everything written to standard output
    std::string err;          // everything written to standard error
    int exit_status = -1;     // exit status, or -1 when the child did not exit normally
    int term_signal = 0;      // signal that ended the child, or 0
    bool timed_out = false;   // the child was killed after the timeout
};

// Starts the program, feeds the input while reading both outputs (so that
// neither side can block the other however much is written), waits for it
// to end and returns what it wrote.
run_result run(const run_request& request);

struct prompt_probe {
    bool prompt_seen = false;   // the text arrived while standard input was still open and empty
    std::string out_before;     // standard output received up to that moment (or the timeout)
    run_result result;          // the whole run, after standard input was closed
};

// Starts the program with standard input held open and empty, and reads its
// standard output until `prompt` has arrived or `wait_seconds` have passed.
// Only then is standard input closed (an end of input, as if the user typed
// Ctrl-D) and the run is collected to its end. A prompt that the program
// keeps in a buffer until input arrives is not seen.
prompt_probe run_until_prompt(const run_request& request, const std::string& prompt,
                              double wait_seconds);

// Starts the program and sends it `signal_number` once its standard output
// holds `text`, or after `wait_seconds` (at once when the text is empty and
// the wait 0); then collects the run to its end.
run_result run_and_signal(const run_request& request, int signal_number, const std::string& text,
                          double wait_seconds);

// Human-readable account of where two long texts first differ, for failure
// messages that do not dump megabytes of output.
std::string first_difference(const std::string& expected, const std::string& actual);

}  // namespace e2e

#endif
