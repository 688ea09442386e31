#include "find_batch.h"

#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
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
        if (ch == ' ' || ch == '\t' || ch == '\r') {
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
    if (!read_batch_line(line.text, settings.default_period, settings.numbered, number, where, skip, error)) {
        r.output = error_object(number, error);
        r.complaint = "line " + std::to_string(number) + ": " + error;
        return r;
    }
    if (skip) return r;
    batch_listener listener(stop);
    const find_report report = run_find_location(where, settings.find, &listener);
    r.output = batch_output(number, report);
    return r;
}

}  // namespace

bool read_batch_line(const std::string& text, std::int32_t default_period, bool numbered, std::int64_t& number,
                     find_location& out, bool& skip, std::string& error)
{
    skip = false;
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
    if (words.size() < 2 || words.size() > 3) {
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
    if (words.size() == 3 && !read_period(words[2], out.period)) {
        error = "invalid period '" + words[2] + "': a whole number from 1 to 2147483647 is needed";
        return false;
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

batch_outcome run_batch(const std::vector<batch_line>& lines, const batch_settings& settings,
                        const std::function<void(const std::string&)>& write,
                        const std::function<void(const std::string&)>& complain, const std::function<bool()>& stop)
{
    batch_outcome outcome;
    const std::size_t n = lines.size();
    const auto hand_on = [&](const line_result& r) {
        if (!r.complaint.empty()) {
            ++outcome.bad_lines;
            complain(r.complaint);
        }
        if (!r.output.empty()) write(r.output);
        ++outcome.lines;
    };
    if (settings.jobs <= 1 || n <= 1) {
        for (const auto& line : lines) {
            if (stop && stop()) {
                outcome.interrupted = true;
                break;
            }
            hand_on(run_line(line, settings, stop));
        }
        if (stop && stop()) outcome.interrupted = true;
        return outcome;
    }

    // The workers take the lines in order; the results wait, in their
    // slots, until every earlier line is written.  A worker stays at most
    // `window` lines ahead of the writer, so a long batch holds a bounded
    // number of results (each a few hundred bytes to a few kilobytes).  The
    // window is wide because one slow line (a long orbit near the boundary
    // takes a thousand times as long as its neighbours) holds the writer
    // back; with a narrow one, every other worker would soon wait for it.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::optional<line_result>> done(n);
    std::size_t next = 0;
    std::size_t written = 0;
    bool stopped = false;
    const std::size_t window = 64 * static_cast<std::size_t>(settings.jobs) + 4096;
    const int workers = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(settings.jobs), n));

    const auto work = [&] {
        // What MPFR keeps for a thread (its caches of constants) goes with
        // the thread, so that a memory checker sees every block freed.
        struct release_caches {
            ~release_caches() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
        } release;
        for (;;) {
            std::size_t i;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return stopped || next >= n || next < written + window; });
                if (stopped || next >= n) return;
                if (stop && stop()) {
                    stopped = true;
                    changed.notify_all();
                    return;
                }
                i = next++;
            }
            line_result r = run_line(lines[i], settings, stop);
            {
                std::lock_guard<std::mutex> hold(lock);
                done[i] = std::move(r);
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers));
    for (int t = 0; t < workers; ++t) threads.emplace_back(work);

    for (;;) {
        line_result r;
        {
            std::unique_lock<std::mutex> hold(lock);
            // Lines are started in order, so once the workers have all
            // ended, every started line is done.
            changed.wait(hold, [&] {
                return written < n && done[written].has_value() ? true : (stopped || next >= n) && [&] {
                    for (std::size_t i = written; i < next; ++i)
                        if (!done[i].has_value()) return false;
                    return true;
                }();
            });
            if (written >= n || !done[written].has_value()) break;
            r = std::move(*done[written]);
            done[written].reset();
            ++written;
        }
        changed.notify_all();
        hand_on(r);
    }
    for (auto& t : threads) t.join();
    outcome.interrupted = stopped || (stop && stop() && outcome.lines < static_cast<std::int64_t>(n));
    return outcome;
}
