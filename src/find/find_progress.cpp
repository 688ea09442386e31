#include "find_progress.h"

#include <unistd.h>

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

progress_line::progress_line(int fd, std::function<clock::time_point()> now)
    : fd_(fd), now_(std::move(now)), start_(now_()), last_shown_(start_)
{
}

void progress_line::update(const search_progress& state)
{
    const clock::time_point t = now_();
    if (t - start_ < delay) return;
    if (shown_ > 0 && t - last_shown_ < interval) return;
    show(progress_text(state));
}

void progress_line::restart()
{
    erase();
    start_ = now_();
    last_shown_ = start_;
}

void progress_line::show(const std::string& text)
{
    const clock::time_point t = now_();
    if (t - start_ < delay) return;
    if (shown_ > 0 && t - last_shown_ < interval) return;
    last_shown_ = t;
    // The new text overwrites the old; blanks cover what a shorter text
    // leaves of it.
    std::string line = "\r" + text;
    if (text.size() < shown_) line += std::string(shown_ - text.size(), ' ') + "\r" + text;
    write_text(line);
    shown_ = text.size();
}

void progress_line::erase()
{
    if (shown_ == 0) return;
    write_text("\r" + std::string(shown_, ' ') + "\r");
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
