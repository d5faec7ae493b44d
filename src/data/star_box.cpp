#include "data/star_box.h"

#include "data/data_manager.h"

int StarBox::NeedStars(int boxOpenCount) {
    const int k = ((boxOpenCount % 4) + 4) % 4;
    return kNeedStars[static_cast<size_t>(k)];
}

int StarBox::SpentStars(int boxOpenCount) {
    int spent = 0;
    for (int k = 0; k < boxOpenCount; ++k) spent += NeedStars(k);
    return spent;
}

StarBox::State StarBox::Added(State s) {
    if (s.star + 1 < NeedStars(s.boxOpenCount)) return {s.star + 1, s.boxOpenCount};
    return {0, s.boxOpenCount + 1};
}

StarBox::State StarBox::BeforeLast(State s) {
    if (s.star > 0) return {s.star - 1, s.boxOpenCount};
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
