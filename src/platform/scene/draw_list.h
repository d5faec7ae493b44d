#pragma once
// What one frame draws, in drawing order, in screen pixels (origin lower-left, y up).
// Front ends consume it; the headless one also keeps it for tests.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace sk {

class Node;

struct Vertex {
    Vec2 pos;
    Vec2 uv;  // 0..1 over the whole texture, v down
    Color color;
};

enum class TextAlign : uint8_t {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// Where a label's paragraph direction comes from.
enum class TextDirection : uint8_t {
    Language,  // the label's language: the game's own texts
    FromText,  // its first strong letter, the language's when it has none: what the player types
};

struct TextDraw {
    std::string text;
    std::string font;
    std::string language;  // ISO 639-1 code the label is written in
    TextDirection direction = TextDirection::Language;
    int size = 40;
    Color color;
    Color outline{0, 0, 0, 0};
    float outlineSize = 0;
    TextAlign align = TextAlign::MiddleCenter;  // as drawn: left and right already follow the direction
    Affine world;  // local to screen
    Rect rect;     // local rect the text is laid out in
};

struct DrawItem {
    enum class Kind : uint8_t { Mesh, Text };
    Kind kind = Kind::Mesh;
    uint32_t texture = 0;  // 0: plain colour
    uint32_t firstVertex = 0, vertexCount = 0;  // triangle list
    uint32_t textIndex = 0;
    bool clipped = false;
    Rect clip;  // screen pixels, when clipped
    const Node* node = nullptr;
};

struct DrawList {
    Vec2 screenSize;
    std::vector<Vertex> vertices;
    std::vector<DrawItem> items;
    std::vector<TextDraw> texts;
    void Clear() {
        vertices.clear();
        items.clear();
        texts.clear();
    }
};

// Collects geometry while the tree is walked.
class DrawBuilder {
public:
    explicit DrawBuilder(DrawList& out) : out_(out) {}
    void SetNode(const Node* n) { node_ = n; }
    void PushClip(Rect r);
    void PopClip();
    // A textured quad from four screen corners (lower-left, lower-right, upper-right, upper-left).
    void Quad(uint32_t texture, const Vec2 corners[4], const Vec2 uvs[4], Color color);
    // Triangles (three vertices each).
    void Triangles(uint32_t texture, const Vertex* v, size_t count);
    void Text(TextDraw t);

private:
    DrawItem& Item(uint32_t texture);
    DrawList& out_;
    const Node* node_ = nullptr;
    std::vector<Rect> clips_;
};

}  // namespace sk
