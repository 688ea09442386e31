#include "find_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

std::string progress_text(const search_progress& state)
{
    std::string text = "nucleus-find: step " + std::to_string(state.step) + " of " +
                       std::to_string(state.last_step) + ", " + std::to_string(state.candidates) +
                       (state.candidates == 1 ? " candidate" : " candidates");
    if (state.solving > 0) text += ", solving period " + std::to_string(state.solving);
    const solve_phase& phase = state.phase;
    if (state.solving > 0 && phase.step > 0) {
        // Where a long solve is: a deep solve's full-precision reference
        // orbit, or its Newton step (with the round of a deep solve).
        if (phase.what == solve_phase::kind::reference) {
            text += ": reference orbit " + std::to_string(phase.step) + " of " + std::to_string(phase.of) + " at " +
                    std::to_string(phase.bits) + " bits, round " + std::to_string(phase.round);
        } else {
            text += ": Newton step " + std::to_string(phase.step);
            if (phase.round > 0) text += ", round " + std::to_string(phase.round);
        }
    }
    return text;
}

std::size_t terminal_width(int fd)
{
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        char* end = nullptr;
        const long n = std::strtol(columns, &end, 10);
        if (end != columns && *end == '\0' && n > 0 && n < 100000) return static_cast<std::size_t>(n);
    }
    return 80;
}

progress_line::progress_line(int fd, std::function<clock::time_point()> now)
    : fd_(fd), now_(std::move(now)), start_(now_()), last_shown_(start_)
{
}

void progress_line::restart()
{
    erase();
    start_ = now_();
    last_shown_ = start_;
}

void progress_line::update(const search_progress& state)
{
    update([&state] { return progress_text(state); });
}

void progress_line::update(const std::function<std::string()>& text_of)
{
    const clock::time_point t = now_();
    if (t - start_ < delay) return;
    if (shown_ > 0 && t - last_shown_ < interval) return;
    last_shown_ = t;
    const std::size_t width = terminal_width(fd_);
    const std::size_t room = width > 3 ? width - echo_room - 1 : 1;
    std::string text = text_of();
    if (text.size() > room) text.resize(room);
    // The new text overwrites the old; blanks cover what a shorter text
    // leaves of it.
    std::string line = "\r" + text;
    const std::size_t old = std::min(shown_, room);
    if (text.size() < old) line += std::string(old - text.size(), ' ') + "\r" + text;
    write_text(line);
    shown_ = text.size();
}

void progress_line::erase()
{
    if (shown_ == 0) return;
    // Blanks over what was shown and the ^C the terminal may have echoed
    // after it, but no further than the last column but one of a terminal
    // made narrower since.
    const std::size_t width = terminal_width(fd_);
    write_text("\r" + std::string(std::min(shown_ + echo_room, width > 1 ? width - 1 : 1), ' ') + "\r");
    shown_ = 0;
}

void progress_line::write_text(const std::string& text)
{
    // A progress line that cannot be written is no reason to stop.
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}
