// The DOS console over the keyboard buffer: interrupt 21h functions 0Bh
// and 07h.
#include <stdexcept>

#include "emu/machine.h"

namespace emu {

namespace {
constexpr size_t kBiosBufferKeys = 15;
}

void Machine::press_key(uint64_t at, uint8_t first, int second) {
    // Keys scheduled for a later moment take up room too, not just those that have arrived.
    if (keys_.size() >= kBiosBufferKeys) {
        return;
    }
    Key key{at, {first, static_cast<uint8_t>(second < 0 ? 0 : second)}, static_cast<uint8_t>(second < 0 ? 1 : 2)};
    // Searching from the back keeps the queue in order of arrival, and keys with equal moments in
    // the order they were pressed.
    auto place = keys_.end();
    while (place != keys_.begin() && std::prev(place)->at > at) {
        --place;
    }
    keys_.insert(place, key);
}

size_t Machine::keys_buffered() const {
    return keys_.size() + (has_pending_scan_code_ ? 1 : 0);
}

void Machine::set_key_wait_handler(std::function<void(Machine&)> handler) {
    key_wait_ = std::move(handler);
}

bool Machine::key_ready() const {
    return has_pending_scan_code_ || (!keys_.empty() && keys_.front().at <= now_);
}

uint8_t Machine::dos_input_status() {
    operation(Op::input_status);
    return key_ready() ? 0xFF : 0x00;
}

uint8_t Machine::dos_read_char() {
    operation(Op::read_char);
    // The second byte of an extended key goes out before any other key, without waiting.
    if (has_pending_scan_code_) {
        has_pending_scan_code_ = false;
        return pending_scan_code_;
    }
    while (!key_ready()) {
        // The handler is asked only when the queue is empty; a key due later is reached by moving
        // the clock on.
        if (keys_.empty() && key_wait_) {
            key_wait_(*this);
        }
        if (keys_.empty()) {
            throw std::runtime_error("the program waits for a key that never comes");
        }
        // Without this the clock would stand still and a future key would never become ready.
        spend(kKeyWaitStep);
    }
    const Key key = keys_.front();
    keys_.pop_front();
    if (key.length == 2) {
        pending_scan_code_ = key.bytes[1];
        has_pending_scan_code_ = true;
    }
    return key.bytes[0];
}

}  // namespace emu
