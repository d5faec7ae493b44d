#pragma once
// UI components: Canvas, CanvasGroup, Image, Text, Button, InputField, RectMask.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/draw_list.h"
#include "platform/scene/node.h"
#include "platform/scene/texture.h"

namespace sk {

// Top of a drawing tree; the engine sizes it to the screen each frame
// (reference 1080 x 1920, scaled by the screen height).
class Canvas : public ComponentT<Canvas> {
public:
    Canvas() { SetFrameWork(false); }
    int sortingOrder = 0;
    // Covers the whole view, the bottom inset too (Engine::SetBottomInset): the ads' canvas.
    bool ignoresSafeArea = false;
};

// Multiplies alpha down the tree; can stop raycasts and interaction below it.
class CanvasGroup : public ComponentT<CanvasGroup> {
public:
    CanvasGroup() {
        SetFrameWork(false);
        SetKind(Kind::CanvasGroup);
    }
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Clips the drawing of its subtree to its own rect (axis-aligned on screen), less a padding
// on each side in canvas units (left, bottom, right, top; negative widens it).
class RectMask : public ComponentT<RectMask> {
public:
    RectMask() {
        SetFrameWork(false);
        SetKind(Kind::RectMask);
    }
    float padding[4] = {0, 0, 0, 0};
    // The node's rect less the padding, in its local units.
    [[nodiscard]] Rect ClipRect() const;
};

class Graphic : public Component {
public:
    Graphic() { SetKind(Kind::Graphic); }
    Color color;
    bool raycastTarget = true;
    // Appends this graphic's geometry. world: local to screen; alpha: canvas groups above.
    virtual void Emit(DrawBuilder& b, const Affine& world, float alpha) const = 0;
    // Whether the screen point hits this graphic (its rect, for raycast targets).
    [[nodiscard]] virtual bool Raycast(Vec2 screenPoint) const;
};

class Image : public ComponentT<Image, Graphic> {
public:
    Image() { SetFrameWork(false); }
    enum class Type : uint8_t { Simple, Sliced, Filled };
    enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };
    // Fill origins: horizontal 0 left / 1 right; vertical 0 bottom / 1 top;
    // radial 0 bottom / 1 right / 2 top / 3 left.

    SpritePtr sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    bool preserveAspect = false;

    // Sets the node's size to the sprite's pixel size.
    void SetNativeSize();
    void Emit(DrawBuilder& b, const Affine& world, float alpha) const override;
};

class Text : public ComponentT<Text, Graphic> {
public:
    Text() {
        raycastTarget = false;
        SetFrameWork(false);
    }
    std::string text;
    std::string font = "ui";
    // The language the text is written in; empty: the text language (TextLanguage()).
    std::string language;
    // Where the paragraph direction comes from; an input field sets FromText on the text it
    // shows, so that what the player types reads in its own direction.
    TextDirection direction = TextDirection::Language;
    // Breaks the text into lines that fit the rect's width (at spaces; anywhere in scripts
    // written without them).
    bool wrap = false;
    int fontSize = 40;
    TextAlign alignment = TextAlign::MiddleCenter;
    Color outlineColor{0, 0, 0, 0};
    float outlineSize = 0;

    // Width in pixels of the text at its size, before any scaling of the node.
    [[nodiscard]] float preferredWidth() const;
    void Emit(DrawBuilder& b, const Affine& world, float alpha) const override;
};

// The text with line breaks added so that each line fits `width` pixels (empty language:
// the text language). Lines break at spaces, or anywhere in scripts written without them;
// a word longer than the width keeps a line of its own.
[[nodiscard]] std::string WrapText(std::string_view language, std::string_view font, int size, std::string_view text,
                                   float width, TextDirection direction = TextDirection::Language);

// Calls its listeners when clicked while interactable (and every canvas group above allows it).
class Button : public ComponentT<Button> {
public:
    bool interactable = true;
    bool scaleOnPress = true;  // the press feedback: shrinks to 92 % while held
    using Listener = std::function<void()>;

    void AddListener(Listener l) { listeners_.push_back(std::move(l)); }
    void RemoveAllListeners() { listeners_.clear(); }
    // Runs the listeners as a click would (tests, keyboard shortcuts).
    void Click();
    [[nodiscard]] bool IsInteractable() const;

    [[nodiscard]] unsigned PointerEvents() const override { return kPointerDown | kPointerUp | kPointerClick; }
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    void OnPointerClick(PointerEventData&) override;

protected:
    void Update(float dt) override;
    void OnDisable() override;

private:
    std::vector<Listener> listeners_;
    bool pressed_ = false;
    float pressScale_ = 1;  // current feedback factor applied on top of the rest scale
    Vec3 restScale_{1, 1, 1};
    bool hasRest_ = false;
};

// A one-line text entry. The event system focuses it on click; the front end's typed text
// reaches the focused field. The text it shows takes its direction from what is typed
// (TextDirection::FromText); a placeholder beside it keeps the language's.
class InputField : public ComponentT<InputField> {
public:
    InputField() { SetFrameWork(false); }
    enum class ContentType : uint8_t { Standard, Integer };
    std::string text;
    int characterLimit = 0;  // 0: none
    ContentType contentType = ContentType::Standard;
    Ref<Text> textComponent;  // shows `text`; found under the node ("Text") when unset
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;

    [[nodiscard]] bool focused() const { return focused_; }
    void Focus();
    void EndEdit();
    // Typed text (UTF-8) and editing keys, from the event system.
    void Type(std::string_view utf8);
    void Backspace();

    [[nodiscard]] unsigned PointerEvents() const override { return kPointerClick; }
    void OnPointerClick(PointerEventData&) override { Focus(); }
    void RemapReferences(const CloneMap& m) override { m.Remap(textComponent); }

protected:
    void Awake() override;
    void OnDisable() override;

private:
    void Refresh();
    bool focused_ = false;
};

// The focused text field, if any (text input from the front end goes to it).
InputField* FocusedInputField();

}  // namespace sk
