#pragma once
// One star of the rating dialog: a pressable area ("btnStar" is the Button on this object)
// and the lit star image ("Star" below it), shown when the star is part of the rating.
#include "platform/scene/component.h"
#include "platform/scene/graphics.h"

class BtnStar : public sk::ComponentT<BtnStar> {
public:
    sk::Ref<sk::Image> starImage;
    sk::Ref<sk::Button> btnStar;
    // The rating this star stands for, 1..5; the rating dialog sets it when it is created.
    int starValue = 0;

    BtnStar() = default;
    // A copy binds afresh: its button must call the copy, not the original.
    BtnStar(const BtnStar& o) : ComponentT(o), starImage(o.starImage), btnStar(o.btnStar), starValue(o.starValue) {}
    BtnStar& operator=(const BtnStar&) = delete;

    // Forwards starValue to OnStartPressed of the rating dialog that holds this star.
    void OnPressed();
    void SetLit(bool lit);
    void RemapReferences(const sk::CloneMap& m) override;

protected:
    void Awake() override { Bind(); }

private:
    friend class DialogRate;
    void Bind();
    bool bound_ = false;
};
