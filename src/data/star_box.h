#pragma once
// The star ledger. Every won level earns exactly one star toward the current star box; a box
// needs 3 stars the first time, then 5 for each of the next three, and the cycle of four
// repeats. A full box is opened: its count starts again at 0 and the opened-box count grows.
// The star is stored with the win; the win dialog only shows it landing.
#include <array>

class StarBox {
public:
    StarBox() = delete;

    static constexpr std::array<int, 4> kNeedStars{3, 5, 5, 5};

    struct State {
        int star = 0;          // stars in the current box
        int boxOpenCount = 0;  // boxes filled and opened
    };

    // Stars the box after `boxOpenCount` opened boxes needs.
    [[nodiscard]] static int NeedStars(int boxOpenCount);
    // Stars spent on the first `boxOpenCount` boxes.
    [[nodiscard]] static int SpentStars(int boxOpenCount);
    // The ledger after one more star: the box fills by one or, when full, is opened.
    [[nodiscard]] static State Added(State s);
    // The ledger as it was before its last star (the inverse of Added); an empty ledger has
    // no last star and stays as it is.
    [[nodiscard]] static State BeforeLast(State s);

    // The stored ledger, and one more star stored into it (both values in one write).
    [[nodiscard]] static State Stored();
    static void AddStar();
};
