#include "find_batch.h"

#include <mpfr.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "find_options.h"

namespace {

std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char ch : text) {
        if (ch == ' ' || ch == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += ch;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

bool read_period(const std::string& word, std::int32_t& out)
{
    if (word.empty() || word.size() > 10) return false;
    for (const char ch : word)
        if (ch < '0' || ch > '9') return false;
    const long long value = std::strtoll(word.c_str(), nullptr, 10);
    if (value < 1 || value > INT32_MAX) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

// Stops a location's run when the batch is told to stop.
class batch_listener : public search_listener {
public:
    explicit batch_listener(const std::function<bool()>& stop) : stop_(stop) {}
    void progress(const search_progress&) override
    {
        if (stop_ && stop_()) throw search_interrupted{};
    }

private:
    const std::function<bool()>& stop_;
};

// The JSON object of a bad line.
std::string error_object(std::int64_t number, const std::string& error)
{
    // The message names the word at fault as typed; a word may hold any
    // byte, so it is escaped as JSON asks.
    std::string escaped;
    for (const unsigned char ch : error) {
        if (ch == '"' || ch == '\\') {
            escaped += '\\';
            escaped += static_cast<char>(ch);
        } else if (ch < 0x20) {
            static const char hex[] = "0123456789abcdef";
            escaped += "\\u00";
            escaped += hex[ch >> 4];
            escaped += hex[ch & 15];
        } else {
            escaped += static_cast<char>(ch);
        }
    }
    return "{\"line\": " + std::to_string(number) + ", \"error\": \"" + escaped + "\"}\n";
}

struct line_result {
    std::string output;
    std::string complaint;  // for a bad line
};

line_result run_line(const batch_line& line, const batch_settings& settings, const std::function<bool()>& stop)
{
    line_result r;
    find_location where;
    bool skip = false;
    std::string error;
    std::int64_t number = line.number;
    if (line.too_long) {
        // Its number, with --numbered, stands at its beginning, which is kept.
        if (settings.numbered) {
            const std::size_t end = line.text.find_first_of(" \t");
            const std::string first = line.text.substr(0, end);
            bool digits = end != std::string::npos && !first.empty() && first.size() <= 18;
            for (const char ch : first) digits = digits && ch >= '0' && ch <= '9';
            if (digits && std::strtoll(first.c_str(), nullptr, 10) >= 1) number = std::strtoll(first.c_str(), nullptr, 10);
        }
        error = "longer than " + std::to_string(batch_line_limit) + " bytes, the limit of a line";
        r.output = error_object(number, error);
        r.complaint = "line " + std::to_string(number) + ": " + error;
        return r;
    }
    std::int32_t preperiod = 0;
    if (!read_batch_line(line.text, settings.default_period, settings.numbered, number, where, skip, error,
                         settings.misiurewicz ? &preperiod : nullptr)) {
        r.output = error_object(number, error);
        r.complaint = "line " + std::to_string(number) + ": " + error;
        return r;
    }
    if (skip) return r;
    batch_listener listener(stop);
    if (settings.misiurewicz) {
        // The line's pair, else the command's.
        misiurewicz_settings points = settings.points;
        if (preperiod > 0) {
            points.preperiod = preperiod;
            points.period = where.period;
        }
        r.output = misiurewicz_batch_output(number, run_misiurewicz(where, points, &listener));
        return r;
    }
    const find_report report = run_find_location(where, settings.find, &listener);
    r.output = batch_output(number, report);
    return r;
}

}  // namespace

bool read_batch_line(const std::string& text, std::int32_t default_period, bool numbered, std::int64_t& number,
                     find_location& out, bool& skip, std::string& error, std::int32_t* preperiod)
{
    if (preperiod) *preperiod = 0;
    skip = false;
    // A control character has no place in a line: a NUL would end the word
    // for the C functions that read it, and the rest would be lost unseen.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if ((ch < 0x20 && ch != '\t') || ch == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            error = std::string("control character 0x") + hex[ch >> 4] + hex[ch & 15] + " at byte " +
                    std::to_string(i + 1) + " of the line";
            return false;
        }
    }
    std::vector<std::string> words = words_of(text);
    if (numbered) {
        bool ok = !words.empty() && words[0].size() <= 18;
        for (const char ch : ok ? words[0] : std::string()) ok = ok && ch >= '0' && ch <= '9';
        if (!ok || std::strtoll(words[0].c_str(), nullptr, 10) < 1) {
            error = "a numbered line begins with its number, not " +
                    (words.empty() ? std::string("nothing") : "'" + words[0] + "'");
            return false;
        }
        number = std::strtoll(words[0].c_str(), nullptr, 10);
        words.erase(words.begin());
    }
    if (words.empty() || words[0][0] == '#') {
        skip = true;
        return true;
    }
    if (preperiod && (words.size() < 2 || words.size() == 3 || words.size() > 4)) {
        error = "a location is REAL IMAG [PERIOD PREPERIOD] with -m, not " + std::to_string(words.size()) +
                (words.size() == 1 ? " word" : " words");
        return false;
    }
    if (!preperiod && (words.size() < 2 || words.size() > 3)) {
        error = "a location is REAL IMAG [PERIOD], not " + std::to_string(words.size()) +
                (words.size() == 1 ? " word" : " words");
        return false;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        if (!is_decimal_word(words[i].c_str())) {
            error = "invalid number '" + words[i] + "'";
            return false;
        }
        if (!decimal_in_range(words[i])) {
            error = "invalid number '" + words[i] + "': out of range";
            return false;
        }
    }
    out = find_location();
    out.real_word = words[0];
    out.imag_word = words[1];
    out.period = default_period;
    if (words.size() >= 3 && !read_period(words[2], out.period)) {
        error = "invalid period '" + words[2] + "': a whole number from 1 to 2147483647 is needed";
        return false;
    }
    if (words.size() == 4) {
        std::int32_t k = 0;
        if (!read_period(words[3], k) || k < min_preperiod || static_cast<long long>(k) + out.period > max_misiurewicz_orbit) {
            error = "invalid preperiod '" + words[3] + "': a whole number from " + std::to_string(min_preperiod) +
                    " to " + std::to_string(max_misiurewicz_orbit - out.period) + " is needed";
            return false;
        }
        *preperiod = k;
    }
    return true;
}

std::string batch_output(std::int64_t number, const find_report& report)
{
    const std::string line = "{\"line\": " + std::to_string(number) + ", ";
    const std::string point = "\"c_re\": \"" + report.end.c_re + "\", \"c_im\": \"" + report.end.c_im + "\", ";
    std::string out;
    // The objects of a single run, each without its opening brace.
    for (const auto& row : report.rows) out += line + point + json_text({row}).substr(1);
    std::string end = end_text(report.end, true);
    for (std::size_t at = 0; at < end.size();) {
        const std::size_t next = end.find('\n', at);
        out += line + end.substr(at + 1, next - at);
        at = next + 1;
    }
    return out;
}

void batch_line_splitter::add(const char* bytes, std::size_t size, std::vector<batch_line>& complete)
{
    while (size > 0) {
        const char* newline = static_cast<const char*>(std::memchr(bytes, '\n', size));
        const std::size_t part = newline ? static_cast<std::size_t>(newline - bytes) : size;
        // Of a line past the limit only the beginning is kept (its number);
        // one byte more than the limit is kept for a \r that may end it.
        constexpr std::size_t kept_of_long = 64;
        const std::size_t room = (length_ <= batch_line_limit ? batch_line_limit + 1 - length_ : 0);
        current_.text.append(bytes, std::min(part, room));
        length_ += part;
        if (length_ > batch_line_limit + 1 && !current_.too_long) {
            current_.too_long = true;
            current_.text.resize(kept_of_long);
            current_.text.shrink_to_fit();
        }
        if (!newline) return;
        end_line(complete);
        bytes += part + 1;
        size -= part + 1;
    }
}

void batch_line_splitter::finish(std::vector<batch_line>& complete)
{
    if (length_ > 0) end_line(complete);
}

void batch_line_splitter::end_line(std::vector<batch_line>& complete)
{
    // A line ended by \r\n (a file from another system) is the same line.
    if (!current_.too_long && !current_.text.empty() && current_.text.back() == '\r') {
        current_.text.pop_back();
        --length_;
    }
    if (length_ > batch_line_limit && !current_.too_long) {
        current_.too_long = true;
        current_.text.resize(64);
    }
    current_.number = number_++;
    complete.push_back(std::move(current_));
    current_ = batch_line();
    length_ = 0;
}

std::string interrupted_object(std::int64_t last_number)
{
    return "{\"batch\": \"interrupted\", \"last_line\": " + std::to_string(last_number) + "}\n";
}

namespace {

// The lines between the reader and the writer: read, in flight or done,
// in the order of the input.
struct batch_slot {
    batch_line line;
    bool started = false;
    std::optional<line_result> result;
};

// What the workers tell the calling thread: a line done, through an
// eventfd, which its poll waits on together with the input.
class wake_signal {
public:
    wake_signal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~wake_signal()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    void raise()
    {
        const std::uint64_t one = 1;
        while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
    void clear()
    {
        std::uint64_t count;
        while (::read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }

private:
    int fd_;
};

// The stop signals blocked while this lives, in the calling thread and in
// the threads it starts, and let through only in the calling thread's
// wait (ppoll), atomically: a signal that comes just before the wait ends
// it all the same, and none interrupts a worker.
class signals_blocked {
public:
    signals_blocked()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~signals_blocked() { release(); }
    // Lets through a signal that came since the last wait (while the
    // calling thread wrote, say).
    void release()
    {
        if (released_) return;
        released_ = true;
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    const sigset_t* while_waiting() const { return &old_; }
    // A wait that ends at once, on input that is always ready (a regular
    // file, /dev/zero), delivers no signal: the kernel lets a pending one
    // through only when it interrupts the wait.  So after each wait a
    // pending stop signal is let through here.
    void let_pending_through() const
    {
        sigset_t pending;
        if (sigpending(&pending) != 0 || (!sigismember(&pending, SIGINT) && !sigismember(&pending, SIGTERM)))
            return;
        sigset_t ours;
        pthread_sigmask(SIG_SETMASK, &old_, &ours);
        pthread_sigmask(SIG_SETMASK, &ours, nullptr);
    }

private:
    sigset_t old_;
    bool released_ = false;
};

}  // namespace

batch_outcome run_batch(int in, std::int64_t first_number, const batch_settings& settings,
                        const std::function<void(const std::string&)>& write,
                        const std::function<void(const std::string&)>& complain, const std::function<bool()>& stop)
{
    batch_outcome outcome;
    const auto hand_on = [&](const batch_slot& slot) {
        const line_result& r = *slot.result;
        if (!r.complaint.empty()) {
            ++outcome.bad_lines;
            complain(r.complaint);
        }
        if (!r.output.empty()) write(r.output);
        ++outcome.lines;
        outcome.last_number = slot.line.number;
    };
    const auto stopping = [&] { return stop && stop(); };

    // The workers take the lines in order; the results wait, in their
    // slots, until every earlier line is written.  The reader stays at most
    // `window` lines ahead of the writer, so a long batch holds a bounded
    // number of lines and results (each a few hundred bytes to a few
    // kilobytes).  The window is wide because one slow line (a long orbit
    // near the boundary takes a thousand times as long as its neighbours)
    // holds the writer back; with a narrow one, every other worker would
    // soon wait for it.  The lines not yet started hold at most
    // `waiting_bytes` of text, and always one for each worker: deep lines
    // are long, and the window of them could be gigabytes.
    const std::size_t jobs = static_cast<std::size_t>(std::max(settings.jobs, 1));
    const std::size_t window = 64 * jobs + 4096;
    constexpr std::size_t waiting_bytes = std::size_t{16} << 20;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<batch_slot> slots;  // the lines not yet written
    std::size_t first_unstarted = 0;  // in slots
    std::size_t unstarted_bytes = 0;
    bool quit = false;
    wake_signal wake;

    const auto work = [&] {
        // What MPFR keeps for a thread (its caches of constants) goes with
        // the thread, so that a memory checker sees every block freed.
        struct release_caches {
            ~release_caches() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
        } release;
        for (;;) {
            batch_slot* slot;
            {
                std::unique_lock<std::mutex> hold(lock);
                // Once told to stop, a worker starts no further line, even
                // before the calling thread drops those not started.
                changed.wait(hold, [&] { return quit || (first_unstarted < slots.size() && !(stop && stop())); });
                if (quit) return;
                slot = &slots[first_unstarted++];
                slot->started = true;
                unstarted_bytes -= slot->line.text.size();
            }
            // A deque's elements stay where they are while others come
            // and go at its ends; this one is not taken before its result.
            line_result r = run_line(slot->line, settings, stop);
            {
                std::lock_guard<std::mutex> hold(lock);
                slot->result = std::move(r);
            }
            wake.raise();
        }
    };
    signals_blocked blocked;
    std::vector<std::thread> threads;
    threads.reserve(jobs);
    for (std::size_t t = 0; t < jobs; ++t) threads.emplace_back(work);

    batch_line_splitter splitter(first_number);
    std::vector<batch_line> read_lines;  // read, not yet in the window
    std::size_t read_next = 0;
    bool input_ended = false;
    bool stopped = false;
    std::vector<char> buffer(std::size_t{64} << 10);
    for (;;) {
        // The lines done at the front go out in order.
        std::vector<batch_slot> ready;
        {
            std::lock_guard<std::mutex> hold(lock);
            while (!slots.empty() && slots.front().result) {
                ready.push_back(std::move(slots.front()));
                slots.pop_front();
                --first_unstarted;
            }
        }
        for (const auto& slot : ready) hand_on(slot);

        if (!stopped && stopping()) {
            // No further line starts; those in flight see `stop` too and
            // end as interrupted.
            stopped = true;
            input_ended = true;
            read_lines.clear();
            read_next = 0;
            std::lock_guard<std::mutex> hold(lock);
            while (slots.size() > first_unstarted) {
                unstarted_bytes -= slots.back().line.text.size();
                slots.pop_back();
            }
        }
        // New lines enter the window while it has room.
        bool room = false;
        {
            std::lock_guard<std::mutex> hold(lock);
            bool added = false;
            const auto has_room = [&] {
                return !stopped && slots.size() < window &&
                       (unstarted_bytes < waiting_bytes || slots.size() - first_unstarted < jobs);
            };
            while (read_next < read_lines.size() && has_room()) {
                unstarted_bytes += read_lines[read_next].text.size();
                slots.push_back({std::move(read_lines[read_next++]), false, std::nullopt});
                added = true;
            }
            if (read_next == read_lines.size()) {
                read_lines.clear();
                read_next = 0;
            }
            if (added) changed.notify_all();
            room = has_room() && read_lines.empty();
            if (input_ended && read_lines.empty() && slots.empty()) break;
        }

        pollfd waits[2] = {{wake.fd(), POLLIN, 0}, {in, POLLIN, 0}};
        const nfds_t count = !input_ended && room ? 2 : 1;
        if (::ppoll(waits, count, nullptr, blocked.while_waiting()) < 0) continue;  // EINTR: a signal, which `stop` tells
        blocked.let_pending_through();
        if (waits[0].revents != 0) wake.clear();
        if (count < 2 || waits[1].revents == 0) continue;
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n > 0) {
            splitter.add(buffer.data(), static_cast<std::size_t>(n), read_lines);
        } else if (n == 0) {
            splitter.finish(read_lines);
            input_ended = true;
        } else if (errno != EINTR && errno != EAGAIN) {
            // The lines read before the error still run.
            outcome.read_error = errno;
            input_ended = true;
        }
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        quit = true;
    }
    changed.notify_all();
    for (auto& t : threads) t.join();
    // A signal while the last lines were written stops nothing more, but
    // the batch was told to stop all the same.
    blocked.release();
    outcome.interrupted = stopped || stopping();
    return outcome;
}
