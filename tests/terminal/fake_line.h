// A line for the tests and the benchmark: a virtual wall clock that waiting
// moves on at once, keys that come at given moments, and every write kept.
#ifndef ADVERT_TESTS_TERMINAL_FAKE_LINE_H
#define ADVERT_TESTS_TERMINAL_FAKE_LINE_H

#include <deque>
#include <string>
#include <utility>

#include "host/terminal/private/line.h"

namespace host::term {

class FakeLine : public Line {
public:
    struct Arrival {
        Clock::duration at;  // from the line's start
        std::string bytes;
        bool hang_up = false;
    };

    explicit FakeLine(std::deque<Arrival> arrivals = {}) : arrivals_(std::move(arrivals)) {}

    Clock::time_point now() override { return now_; }

    Input wait(Clock::time_point until) override {
        Input input;
        if (!arrivals_.empty() && Clock::time_point() + arrivals_.front().at <= until) {
            now_ = std::max(now_, Clock::time_point() + arrivals_.front().at);
            input.bytes = arrivals_.front().bytes;
            input.hung_up = arrivals_.front().hang_up;
            arrivals_.pop_front();
            return input;
        }
        now_ = std::max(now_, until);
        return input;
    }

    bool send(std::string_view bytes) override {
        if (broken_after_ >= 0 && static_cast<long long>(sent_.size() + bytes.size()) > broken_after_) {
            return false;
        }
        if (stalled_) {
            held_.append(bytes);
            return true;
        }
        sent_.append(bytes);
        return true;
    }
    size_t queued() const override { return held_.size(); }
    void drop_queued() override { held_.clear(); }
    bool flush(Clock::time_point until) override {
        if (held_.empty()) {
            return true;
        }
        now_ = std::max(now_, until);  // a stalled line takes nothing, however long
        return false;
    }

    // From now on the line takes nothing: what is sent is held.
    void stall() { stalled_ = true; }
    const std::string& held() const { return held_; }

    // Writes fail once this many bytes would be passed (-1: never).
    void break_after(long long bytes) { broken_after_ = bytes; }
    // Lets time pass without the show (as a slow write would).
    void pass(Clock::duration time) { now_ += time; }
    const std::string& sent() const { return sent_; }

private:
    std::deque<Arrival> arrivals_;
    Clock::time_point now_{};
    std::string sent_;
    long long broken_after_ = -1;
    bool stalled_ = false;
    std::string held_;
};

}  // namespace host::term

#endif
