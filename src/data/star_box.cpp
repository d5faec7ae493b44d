/*
 * Turns star and box counts into the next or previous ledger and stores the result. Added and
 * BeforeLast work on the state they are given, with box sizes from NeedStars; AddStar alone
 * writes, passing the stored pair through Added and saving both values in one transaction.
 */
#include "data/star_box.h"

#include <algorithm>
#include <cstdint>

#include "data/data_manager.h"

int StarBox::NeedStars(int boxOpenCount) {
    // The extra + 4 keeps the index in 0..3 for a negative count: -1 % 4 is -1, which becomes 3.
    const int k = ((boxOpenCount % 4) + 4) % 4;
    return kNeedStars[static_cast<size_t>(k)];
}

int StarBox::SpentStars(int boxOpenCount) {
    // Whole rounds of the four boxes, then the boxes of the round begun; saturated, since a
    // stored count can be anything.
    long long cycle = 0;
    for (int need : kNeedStars) cycle += need;
    long long spent = static_cast<long long>(std::max(boxOpenCount, 0) / 4) * cycle;
    for (int k = 0; k < std::max(boxOpenCount, 0) % 4; ++k) spent += NeedStars(k);
    return static_cast<int>(std::min<long long>(spent, INT32_MAX));
}

StarBox::State StarBox::Added(State s) {
    // In a box of 3, star 1 becomes 2, but star 2 becomes 0 with one more box opened.
    if (s.star < NeedStars(s.boxOpenCount) - 1) return {s.star + 1, s.boxOpenCount};
    return {0, s.boxOpenCount < INT32_MAX ? s.boxOpenCount + 1 : s.boxOpenCount};
}

StarBox::State StarBox::BeforeLast(State s) {
    if (s.star > 0) return {s.star - 1, s.boxOpenCount};
    // Undoing an opening returns to the previous box one star short of full: {0, 1} gives {2, 0}.
    if (s.boxOpenCount > 0) return {NeedStars(s.boxOpenCount - 1) - 1, s.boxOpenCount - 1};
    return s;
}

StarBox::State StarBox::Stored() { return {DataManager::GetStar(), DataManager::GetBoxOpenCount()}; }

void StarBox::AddStar() {
    const State next = Added(Stored());
    DataManager::Transaction([&] {
        DataManager::SetStar(next.star);
        DataManager::SetBoxOpenCount(next.boxOpenCount);
    });
}
