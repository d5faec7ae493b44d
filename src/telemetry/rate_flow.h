#pragma once
// The logic of the rating and feedback dialogs, apart from their artwork: which step or panel
// shows, which stars are lit, which texts step 2 uses and what is sent. The dialogs own the
// animation (a 0.2 s pop-in; after a submit a 2 s wait, a 1 s fade of the thank-you panel,
// then removal or closing) and forward their buttons here.
#include <functional>
#include <string>

// Localization keys of step 2.
struct RateTexts {
    const char* title;
    const char* content;
    const char* holder;
};

class RateFlow {
public:
    // What the dialog does for the flow; any may be left empty.
    struct Effects {
        std::function<void()> playStarClick;         // the five-star click sound
        std::function<void(int step)> showStep;       // activate panel `step` (1..3), hide the others
        std::function<void(int star)> showStars;      // light stars k < star in both rows
        std::function<void(const RateTexts&)> showTexts;
        std::function<void()> removeDialog;           // at once (store page, close)
        std::function<void()> startThanksSequence;    // fade and remove, 3 s in all
    };

    static constexpr float kThanksHoldSeconds = 2.0f;
    static constexpr float kThanksFadeSeconds = 1.0f;

    explicit RateFlow(Effects effects = {}) : fx_(std::move(effects)) {}

    // When the dialog starts: step 1 with all five stars lit.
    void Begin();
    void ShowStep(int step);
    // Stars outside 1..5 are clamped, with an error line.
    void SetStar(int star);

    void OnStartPressed(int star);   // a star button; then confirms step 1
    void OnSubmit1Pressed();         // 5 stars: store page and removal; fewer: step 2
    void OnSubmit2Pressed(const std::string& opinion);  // thanks; rating record (if any text) and "GameEva"
    void OnClosePressed();           // removal, nothing sent

    [[nodiscard]] int star() const { return star_; }
    [[nodiscard]] int step() const { return step_; }
    [[nodiscard]] bool StarLit(int position) const { return position < star_; }  // position 0..4
    [[nodiscard]] RateTexts Texts() const;
    [[nodiscard]] bool removed() const { return removed_; }

private:
    void Remove();

    Effects fx_;
    int star_ = 5;
    int step_ = 1;
    bool removed_ = false;
};

class ContactFlow {
public:
    enum class Panel { Closed, Input, Thanks };

    struct Effects {
        std::function<void(Panel)> showPanel;
        std::function<void()> startThanksSequence;  // 2 s, 1 s fade, then close
    };

    explicit ContactFlow(Effects effects = {}) : fx_(std::move(effects)) {}

    // Opens with both inputs empty and the input panel showing.
    void Show();
    // Empty feedback closes at once and sends nothing; otherwise the feedback record is sent
    // (an empty e-mail as is) and the thank-you panel shows.
    void OnSubmitPressed();
    void OnClosePressed();

    std::string content;  // the feedback input
    std::string email;    // the contact input, optional

    [[nodiscard]] Panel panel() const { return panel_; }

private:
    void SetPanel(Panel p);

    Effects fx_;
    Panel panel_ = Panel::Closed;
};
