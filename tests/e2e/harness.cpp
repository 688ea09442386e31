/*
 * Runs a program as a child process over three pipes and gathers its output and the way it ended
 * into one result. Constructing the child object opens the descriptors, forks and executes; a
 * single poll loop, pump, then moves bytes both ways under a deadline, and finish reaps the
 * process. The entry functions differ in how often they pump and in what happens between two
 * pumps, such as sending a signal. Each checks started() first, because send and finish act on the
 * stored pid.
 */
#include "harness.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {
namespace {

using clock_type = std::chrono::steady_clock;

// Resets the descriptor to -1, so a second call does nothing and pump can tell from the sign that
// the stream is over.
void close_fd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// One started child with the parent's ends of its three pipes.
class child {
public:
    explicit child(const run_request& request)
    {
        // A program that ends before it has read all its input must not
        // take the test process down with it: the write then fails with
        // EPIPE, which the pump treats as the end of the input.
        static const bool sigpipe_ignored = [] {
            std::signal(SIGPIPE, SIG_IGN);
            return true;
        }();
        (void)sigpipe_ignored;

        // Close-on-exec matters here: the copies made by dup2 lack the flag, so the program keeps
        // just its standard streams. If it inherited in_pipe[1], it would hold its own input open
        // and wait for an end of file that could not come.
        int in_pipe[2], out_pipe[2], err_pipe[2];
        if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
            ::pipe2(err_pipe, O_CLOEXEC) != 0) {
            start_error_ = std::string("pipe2: ") + std::strerror(errno);
            return;
        }
        // The descriptors that replace the captured streams, opened here:
        // the child stays with async-signal-safe calls.
        int in_fd = in_pipe[0];
        int out_fd = out_pipe[1];
        // Descriptors opened in addition to the pipes; they stay -1 when a pipe end is used, so
        // close_own skips them.
        int own_in = -1, own_out = -1;
        if (request.input_path) {
            own_in = in_fd = ::open(request.input_path->c_str(), O_RDONLY | O_CLOEXEC);
            if (in_fd < 0) start_error_ = "open " + *request.input_path + ": " + std::strerror(errno);
        }
        // With the output sent elsewhere, the write end of out_pipe has no holder once the program
        // runs, so the parent reads end of file there and result.out stays empty.
        if (request.output == output_kind::file) {
            own_out = out_fd =
                ::open(request.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (out_fd < 0) start_error_ = "open " + request.output_path + ": " + std::strerror(errno);
        } else if (request.output == output_kind::reader_gone) {
            int gone[2];
            if (::pipe2(gone, O_CLOEXEC) != 0) {
                start_error_ = std::string("pipe2: ") + std::strerror(errno);
            } else {
                ::close(gone[0]);
                own_out = out_fd = gone[1];
            }
        }
        const auto close_own = [&] {
            if (own_in >= 0) ::close(own_in);
            if (own_out >= 0) ::close(own_out);
        };
        // Leaving before the fork keeps pid_ at -1, which is what started() tests.
        if (!start_error_.empty()) {
            for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
                ::close(fd);
            close_own();
            return;
        }
        const bool close_output = request.output == output_kind::closed;
        std::optional<rlimit> size_limit;
        if (request.file_size_limit) {
            const auto bytes = static_cast<rlim_t>(*request.file_size_limit);
            // Soft and hard limit are equal, so an unprivileged program cannot raise its limit
            // again.
            size_limit = rlimit{bytes, bytes};
        }

        // Build argv before forking: the child only calls async-signal-safe
        // functions.
        std::vector<std::string> strings;
        strings.push_back(request.argv0 ? *request.argv0 : request.program);
        strings.insert(strings.end(), request.words.begin(), request.words.end());
        std::vector<char*> argv;
        // The pointers refer into `strings`, which must not grow from here on: a reallocation
        // would leave them dangling.
        for (auto& s : strings) argv.push_back(s.data());
        argv.push_back(nullptr);

        pid_ = ::fork();
        if (pid_ < 0) {
            start_error_ = std::string("fork: ") + std::strerror(errno);
            for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
                ::close(fd);
            close_own();
            return;
        }
        if (pid_ == 0) {
            ::dup2(in_fd, STDIN_FILENO);
            ::dup2(err_pipe[1], STDERR_FILENO);
            if (close_output)
                ::close(STDOUT_FILENO);
            else
                ::dup2(out_fd, STDOUT_FILENO);
            // The ignored SIGPIPE of the test process would be inherited
            // across exec; the program must see the default a shell gives it.
            std::signal(SIGPIPE, SIG_DFL);
            if (size_limit) {
                // An ignored signal stays ignored across execv, whereas a handler would be reset.
                std::signal(SIGXFSZ, SIG_IGN);
                ::setrlimit(RLIMIT_FSIZE, &*size_limit);
            }
            ::execv(request.program.c_str(), argv.data());
            // Reached only when execv fails. The text goes out through the captured standard
            // error, and _exit skips the stdio buffers copied from the parent, which would
            // otherwise be flushed twice.
            const char message[] = "e2e harness: exec failed\n";
            (void)!::write(STDERR_FILENO, message, sizeof message - 1);
            ::_exit(127);
        }
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        ::close(err_pipe[1]);
        // The parent has to give up the child's ends: while it held a write end itself, reading
        // the outputs would not reach end of file.
        close_own();
        in_ = in_pipe[1];
        out_ = out_pipe[0];
        err_ = err_pipe[0];
        // Non-blocking mode lets drain read until the pipe is empty and lets a large write take
        // just what fits, so neither stalls the loop.
        for (int fd : {in_, out_, err_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }

    // Covers an early exit, such as an exception while output is appended: the child is killed and
    // reaped. The test for pid_ > 0 is essential, since kill with -1 would signal every process
    // the user may reach.
    ~child()
    {
        close_fd(in_);
        close_fd(out_);
        close_fd(err_);
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    // A copy would close the same descriptors and kill the same process a second time.
    child(const child&) = delete;
    child& operator=(const child&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& start_error() const { return start_error_; }

    void close_input() { close_fd(in_); }
    // Call between a successful start and finish: until the child is reaped its pid cannot be
    // reused, even if it has already ended.
    void send(int signal_number) const { ::kill(pid_, signal_number); }

    // Moves data until `done` holds, both outputs have ended, or the
    // deadline passes. Input bytes from `input` (starting at `written`) are
    // written only when `feed` is set; the input is closed once all of it
    // has gone. Returns false on the deadline.
    template <class Done>
    bool pump(const std::string& input, bool feed, clock_type::time_point deadline, Done done)
    {
        // The condition is tested before polling, so text that has already arrived ends the pump
        // without a wait.
        while ((out_ >= 0 || err_ >= 0) && !done()) {
            // Empty input is closed on the first pass without any write; 5 bytes are closed on the
            // pass after written_ reaches 5.
            if (feed && in_ >= 0 && written_ >= input.size()) close_input();
            pollfd fds[3];
            int n = 0;
            // Only open streams are polled, so positions shift: with out_ ended, err_ takes slot 0
            // and in_ slot 1. A slot of -1 means not polled.
            int out_slot = -1, err_slot = -1, in_slot = -1;
            if (out_ >= 0) out_slot = n, fds[n++] = {out_, POLLIN, 0};
            if (err_ >= 0) err_slot = n, fds[n++] = {err_, POLLIN, 0};
            if (feed && in_ >= 0) in_slot = n, fds[n++] = {in_, POLLOUT, 0};

            const auto now = clock_type::now();
            if (now >= deadline) return false;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            // The cast truncates, so 0.4 ms left would give 0 and a busy loop; adding 1 waits 1 ms
            // instead. The cap of 1000 keeps the value within int, and the deadline is checked
            // again on each pass.
            const int ready = ::poll(fds, static_cast<nfds_t>(n),
                                     static_cast<int>(std::min<long long>(left + 1, 1000)));
            if (ready < 0) {
                if (errno == EINTR) continue;
                // Callers treat a failed poll like a passed deadline.
                return false;
            }
            // Any event leads to a read, because a hang-up can be reported while data is still in
            // the pipe.
            if (out_slot >= 0 && fds[out_slot].revents) drain(out_, result.out);
            if (err_slot >= 0 && fds[err_slot].revents) drain(err_, result.err);
            if (in_slot >= 0 && fds[in_slot].revents) {
                // The reading end is gone, so the rest of the input is dropped.
                if (fds[in_slot].revents & (POLLERR | POLLHUP)) {
                    close_input();
                } else {
                    // A write may be partial: if 65536 of 200000 bytes fit, the next one starts at
                    // offset 65536.
                    const ssize_t k = ::write(in_, input.data() + written_, input.size() - written_);
                    if (k > 0)
                        written_ += static_cast<std::size_t>(k);
                    else if (k < 0 && errno != EAGAIN && errno != EINTR)
                        close_input();
                }
            }
        }
        return true;
    }

    // Waits for the child after both outputs have ended; kills it first
    // when the run is over time.
    void finish(bool timed_out)
    {
        // A child still reading its input needs this end of file to finish; without it the wait
        // below could hang.
        close_input();
        if (timed_out) {
            result.timed_out = true;
            ::kill(pid_, SIGKILL);
        }
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Keeps the destructor from signalling a pid that the system may have given to another
        // process.
        reaped_ = true;
        // Only one of the two fields changes: a child killed by a signal keeps exit_status at -1.
        if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
    }

    run_result result;

private:
    // Takes the descriptor by reference, so closing it here also removes the stream from the next
    // poll.
    static void drain(int& fd, std::string& sink)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t k = ::read(fd, buffer, sizeof buffer);
            if (k > 0) {
                sink.append(buffer, static_cast<std::size_t>(k));
                continue;
            }
            // Nothing is lost by returning: poll reports the descriptor again when there is more
            // to read.
            if (k < 0 && (errno == EAGAIN || errno == EINTR)) return;
            close_fd(fd);  // end of file or a real error
            return;
        }
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int in_ = -1, out_ = -1, err_ = -1;
    // Kept across pumps, so a second call with the same input resumes where the first stopped
    // instead of sending it again.
    std::size_t written_ = 0;
    std::string start_error_;
};

// Zero seconds gives a deadline that has passed by pump's first check, which then returns false
// without polling.
clock_type::time_point after(double seconds)
{
    return clock_type::now() +
           std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(seconds));
}

run_result failed_start(const child& c)
{
    // exit_status stays -1 and term_signal 0, so the message in err is what tells a failed start
    // apart.
    run_result r;
    r.err = "e2e harness: " + c.start_error();
    return r;
}

}  // namespace

run_result run(const run_request& request)
{
    child c(request);
    if (!c.started()) return failed_start(c);
    const bool in_time =
        c.pump(request.input, true, after(request.timeout_seconds), [] { return false; });
    c.finish(!in_time);
    return c.result;
}

prompt_probe run_until_prompt(const run_request& request, const std::string& prompt,
                              double wait_seconds)
{
    prompt_probe probe;
    child c(request);
    if (!c.started()) {
        probe.result = failed_start(c);
        return probe;
    }
    // Searches all the output so far, so a prompt split over two reads is still found.
    const auto seen = [&] { return c.result.out.find(prompt) != std::string::npos; };
    c.pump(std::string(), false, after(wait_seconds), seen);
    probe.prompt_seen = seen();
    // Copied before the next pump, which appends to the same string.
    probe.out_before = c.result.out;
    // The timeout starts afresh here, so the whole run may take wait_seconds plus timeout_seconds.
    const bool in_time = c.pump(request.input, true, after(request.timeout_seconds),
                                [] { return false; });
    c.finish(!in_time);
    probe.result = c.result;
    return probe;
}

run_result run_and_signal(const run_request& request, int signal_number, const std::string& text,
                          double wait_seconds)
{
    child c(request);
    if (!c.started()) return failed_start(c);
    // An empty text would match at once; the extra test makes it wait out wait_seconds instead.
    const auto seen = [&] { return !text.empty() && c.result.out.find(text) != std::string::npos; };
    c.pump(request.input, true, after(wait_seconds), seen);
    c.send(signal_number);
    const bool in_time = c.pump(request.input, true, after(request.timeout_seconds), [] { return false; });
    c.finish(!in_time);
    return c.result;
}

std::string first_difference(const std::string& expected, const std::string& actual)
{
    if (expected == actual) return "texts are equal";
    // Given both ends, mismatch stops at the shorter text, so for "abc" and "abcd" the offset is
    // 3.
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin(),
                                        actual.end());
    const std::size_t at = static_cast<std::size_t>(mismatch.first - expected.begin());
    const std::size_t line = static_cast<std::size_t>(
        std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    // Starts up to 80 bytes early for context: a mismatch at 100 shows bytes 20 to 219, one at 30
    // starts at 0.
    const std::size_t from = at < 80 ? 0 : at - 80;
    auto excerpt = [&](const std::string& s) {
        if (from >= s.size()) return std::string("<end of text>");
        std::string piece = s.substr(from, 200);
        std::string shown;
        // Control characters are spelled out so that each excerpt stays on one line and
        // differences in line endings are visible.
        for (char ch : piece) {
            if (ch == '\n') shown += "\\n";
            else if (ch == '\r') shown += "\\r";
            else if (ch == '\a') shown += "\\a";
            else shown += ch;
        }
        return shown;
    };
    return "first difference at byte " + std::to_string(at) + " (line " + std::to_string(line + 1) +
           "); expected size " + std::to_string(expected.size()) + ", actual size " +
           std::to_string(actual.size()) + "\n  expected: ..." + excerpt(expected) +
           "\n  actual:   ..." + excerpt(actual);
}

}  // namespace e2e
