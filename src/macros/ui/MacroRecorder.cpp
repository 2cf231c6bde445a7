/*
 * Turns key events handed over while recording into macro actions for the RecordTarget given to
 * start(). stop() clears that target, and both key entry points then return false. Each action's
 * pause is the clock time since lastTick_, shaped by RecordedDelay under the target's option. The
 * record-delay option itself is read from and written to the application settings.
 */
#include "MacroRecorder.h"

#include <chrono>

#include "keys/KeyCatalogue.h"
#include "keys/KeyEventTranslator.h"
#include "settings/SettingsValues.h"
#include "settings/TextSource.h"

namespace macros::ui {

namespace {

constexpr uint8_t kVkLeftWindows = 0x5B;
constexpr uint8_t kVkRightWindows = 0x5C;
constexpr keys::KeyCode kKeyLeftWindows = 0x15B;
constexpr keys::KeyCode kKeyRightWindows = 0x15C;

}  // namespace

uint32_t MacroRecorder::SteadyMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

MacroRecorder::MacroRecorder(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(&MacroRecorder::SteadyMilliseconds)) {}

uint32_t MacroRecorder::eventTime() const {
    // A held-back event happened eventAgeMs ago, but never before the event
    // recorded last.
    const uint32_t now = clock_();
    // Unsigned subtraction keeps this right across clock wrap. With eventAgeMs 100 and lastTick_
    // 1000: now 1500 gives 1400, but now 1050 gives 1000, so a pause is never negative.
    return now - lastTick_ > eventAgeMs ? now - eventAgeMs : lastTick_;
}

void MacroRecorder::start(RecordTarget& target) {
    target_ = &target;
    // The first action's pause is measured from start().
    lastTick_ = clock_();
    lastWindowsKey_ = 0;
}

void MacroRecorder::stop() {
    target_ = nullptr;
}

uint32_t MacroRecorder::RecordedDelay(uint32_t measuredMs, int option) {
    const uint32_t capped = std::min(measuredMs, MAX_ACTION_DELAY_MS);
    if (option == 0)
        return kFixedRecordedPauseMs;
    // Measured 8000 ms gives 50 for option 0, min(8000, MAX_ACTION_DELAY_MS) for option 1, and 0
    // for 2 or -1.
    return option == 1 ? capped : 0;
}

void MacroRecorder::add(uint32_t delay, uint16_t key, bool release) {
    MacroAction action;
    // target_ must be set; both callers return early without it.
    action.delayMs = RecordedDelay(delay, target_->recordDelayOption());
    action.key = key;
    action.release = release ? 1 : 0;
    target_->insertRecorded(action);
}

bool MacroRecorder::systemKey(bool press, uint8_t vk) {
    if (!target_)
        return false;
    // A press of the key pressed last is a repeat and records nothing. Any release, even of
    // another key, clears that memory.
    bool fresh = true;
    if (press)
        fresh = vk != lastWindowsKey_;
    else
        lastWindowsKey_ = 0;
    // Keys other than the two Windows keys return false and are left to the caller.
    if (vk != kVkLeftWindows && vk != kVkRightWindows)
        return false;
    const keys::KeyCode key = vk == kVkLeftWindows ? kKeyLeftWindows : kKeyRightWindows;
    lastWindowsKey_ = press ? vk : 0;
    // A repeated press is still swallowed, though not recorded.
    if (!fresh)
        return true;
    const uint32_t now = eventTime();
    add(now - lastTick_, key, !press);
    lastTick_ = now;
    return true;
}

bool MacroRecorder::threadKey(uint8_t vk, uint32_t data) {
    if (!target_)
        return false;
    const keys::KeyCode key = keys::KeyFromMessage(vk, data);
    // Returning false lets media keys keep working while recording.
    if (key == keys::kNoKey || keys::IsMediaKey(key))
        return false;
    const bool release = (data & keys::kMessageReleased) != 0;
    if (!release && (data & keys::kMessagePreviousDown) != 0)
        return true;  // auto-repeat of a held key
    const uint32_t now = eventTime();
    if (keys::IsReleaseOnlyKey(key)) {
        // Only the release arrives; it stands for a press after the measured
        // pause and a release right after it.
        if (!release)
            return true;
        // The hold also goes through RecordedDelay: option 0 makes it 50 ms, and option 2 makes it
        // 0.
        add(now - lastTick_, key, false);
        add(kReleaseOnlyHoldMs, key, true);
    } else {
        add(now - lastTick_, key, release);
    }
    // Auto-repeats and lone presses return before this, so they never move the pause's start.
    lastTick_ = now;
    return true;
}

int LoadRecordDelay(const settings::TextSource& texts) {
    const std::string name = texts.Text("MACRO_ACTION_RECORD_DELAY");
    // The fallback "0" passed to the read applies when nothing is stored under this name.
    return settings::ParseDecimal(settings::ReadAppSetting(settings::kProfilesSection, name, "0"));
}

int SaveRecordDelay(const settings::TextSource& texts, int v) {
    // 2 or -1 is stored as 0.
    v = (v == 0 || v == 1) ? v : 0;
    const std::string name = texts.Text("MACRO_ACTION_RECORD_DELAY");
    settings::WriteAppSetting(settings::kProfilesSection, name, std::to_string(v));
    return v;
}

}  // namespace macros::ui
