#pragma once
// Vibration pulses. While disabled, pulses do nothing.
namespace sk {

class IHaptics {
public:
    virtual ~IHaptics() = default;
    virtual void SetEnabled(bool enabled) = 0;
    [[nodiscard]] virtual bool IsEnabled() const = 0;
    virtual void LightPulse() = 0;
    virtual void HeavyPulse() = 0;
};

// Counts the pulses given while enabled (headless runs and tests; a desktop has no motor).
class RecordingHaptics final : public IHaptics {
public:
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    [[nodiscard]] bool IsEnabled() const override { return enabled_; }
    void LightPulse() override { lightPulses += enabled_ ? 1 : 0; }
    void HeavyPulse() override { heavyPulses += enabled_ ? 1 : 0; }

    int lightPulses = 0;
    int heavyPulses = 0;

private:
    bool enabled_ = true;
};

}  // namespace sk
