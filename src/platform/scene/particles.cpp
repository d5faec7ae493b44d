/*
 * Simulates and draws a particle emitter, and builds one from JSON. Play restarts the clock and
 * opens emission; each Simulate call then ages and moves living particles, removes expired ones
 * and emits new ones from bursts and a steady rate. Spawn draws the starting values from one
 * seeded random stream, so the order of draws decides the outcome. Drawing changes no state:
 * colour and size are worked out from each particle's age. Positions are kept either in the node's
 * space or in world space, and spawning, gravity and drawing must all agree on which.
 */
#include "platform/scene/particles.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/scene/node.h"
#include "platform/scene/prefab.h"

namespace sk {
using nlohmann::json;

namespace {
constexpr float kPi = 3.14159265358979f;
// A fixed range takes nothing from the random stream, so turning a fixed value into a real range
// changes the particles that follow even with the same seed.
float Draw(Random& r, FloatRange range) { return range.min == range.max ? range.min : r.Range(range.min, range.max); }
}  // namespace

void ParticleSystem::Awake() {
    // Shared with Play, so whichever runs first seeds, and replaying continues the random stream
    // instead of repeating it.
    if (!seeded_) {
        rng_.Seed(seed);
        seeded_ = true;
    }
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    if (!seeded_) {
        rng_.Seed(seed);
        seeded_ = true;
    }
    // Particles still alive from an earlier run are kept; Clear removes those.
    time_ = 0;
    rateCarry_ = 0;
    emitting_ = true;
    // Bursts at 0 go out at once, so an effect played this frame shows this frame.
    for (const Burst& b : bursts)
        if (b.time <= 0) Emit(b.count);
}

// Living particles stay and go on moving in Simulate until their lifetime ends.
void ParticleSystem::Stop() { emitting_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int n) {
    // At the limit the rest of the request is dropped, not postponed.
    for (int i = 0; i < n && static_cast<int>(particles_.size()) < maxParticles; ++i) Spawn();
}

void ParticleSystem::Spawn() {
    float angle = rng_.Range(0.0f, 2 * kPi);
    Vec2 dir{std::cos(angle), std::sin(angle)};
    // The square root spreads particles evenly over the area: a draw of 0.25 gives half the
    // radius, and that inner circle holds a quarter of the area. Without it they would crowd at
    // the centre.
    float r = shape == Shape::Circle ? radius * std::sqrt(rng_.Value()) : 0.0f;
    Particle p;
    p.pos = dir * r;
    // Uses the same direction as the offset, so particles from a circle fly outwards.
    p.velocity = dir * Draw(rng_, startSpeed);
    // The floor keeps the division by lifetime when drawing away from zero.
    p.lifetime = std::max(1e-3f, Draw(rng_, startLifetime));
    p.size = Draw(rng_, startSize);
    p.rotation = Draw(rng_, startRotation);
    // Converted once at birth, so world-space particles stay behind when the node moves on.
    if (simulationSpace == Space::World && node()) {
        Affine w = node()->LocalToWorld();
        p.pos = w.Apply(p.pos);
        p.velocity = w.ApplyVector(p.velocity);
    }
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0) dt = 0;
    // Age and move the living first, so particles born this frame start at age 0.
    Vec2 g = gravity;
    // Gravity is given in the node's space, so it turns and scales with the node here.
    if (simulationSpace == Space::World && node()) g = node()->LocalToWorld().ApplyVector(gravity);
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity is updated first and used in the same step: from rest, with gravity -10 and dt
        // 0.1, velocity becomes -1 and the particle moves by -0.1.
        p.velocity += g * dt;
        p.pos += p.velocity * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    // Placed after the ageing, so that particles still run out once emission has stopped.
    if (!emitting_) return;
    float from = time_;
    float to = time_ + dt;
    bool ends = !loop && to >= duration;
    // Cuts the last step short: at time 4.9 with duration 5 and dt 0.2, only the remaining 0.1
    // counts towards the rate.
    if (ends) to = duration;
    // Bursts in (from, to], again on every pass of a looping emitter; those at 0 open a pass.
    float f = from, t = to;
    // With duration 1, time 0.9 and dt 0.3, t is 1.2: the first pass covers bursts in (0.9, 1],
    // then t wraps to 0.2, the bursts at 0 fire, and the second pass covers (0, 0.2]. The limit
    // bounds the work for a huge dt.
    for (int pass = 0; pass < 64; ++pass) {
        float passEnd = loop ? std::min(t, duration) : t;
        for (const Burst& b : bursts)
            if (b.time > 0 && b.time > f && b.time <= passEnd) Emit(b.count);
        // A looping emitter with no duration must leave here, as subtracting zero would never
        // bring t down.
        if (!loop || t < duration || duration <= 0) break;
        t -= duration;
        f = 0;
        for (const Burst& b : bursts)
            if (b.time <= 0) Emit(b.count);
    }
    // Keeps the fraction between frames: rate 10 with dt 0.25 gives 2.5, so 2 are emitted and 0.5
    // is carried; the next frame reaches 3 and emits 3. Low rates would otherwise never emit.
    rateCarry_ += rateOverTime * (to - from);
    int n = static_cast<int>(rateCarry_);
    rateCarry_ -= static_cast<float>(n);
    Emit(n);
    // The remainder matters when the pass limit was reached with t still beyond duration.
    time_ = loop && duration > 0 ? std::fmod(t, duration) : to;  // t has wrapped already
    if (ends) emitting_ = false;
}

void ParticleSystem::Emit(DrawBuilder& b, const Affine& world, float alpha) const {
    if (particles_.empty()) return;
    uint32_t tex = 0;
    Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Without a usable texture the quads are drawn with texture 0 and the full coordinate range.
    if (sprite && sprite->texture && sprite->texture->width > 0 && sprite->texture->height > 0) {
        tex = sprite->texture->id;
        float tw = static_cast<float>(sprite->texture->width), th = static_cast<float>(sprite->texture->height);
        Rect r = sprite->region;
        // For a texture 128 wide, a region at x 32 with width 32 gives u from 0.25 to 0.5. The two
        // lower corners take v1, the region's far edge.
        float u0 = r.x / tw, u1 = (r.x + r.width) / tw, v0 = r.y / th, v1 = (r.y + r.height) / th;
        uv[0] = {u0, v1};
        uv[1] = {u1, v1};
        uv[2] = {u1, v0};
        uv[3] = {u0, v0};
    }
    // Sizes are canvas units; the node's scale on screen turns them into pixels.
    float pixelScale = std::sqrt(std::fabs(world.a * world.d - world.b * world.c));
    for (const Particle& p : particles_) {
        float life = Clamp01(p.age / p.lifetime);
        Color c = Color::Lerp(startColor, endColor, life);
        c.r *= color.r;
        c.g *= color.g;
        c.b *= color.b;
        c.a *= color.a * alpha;
        if (c.a <= 0) continue;
        // The scale is the root of the area factor, so uneven scaling keeps particles square: 2 by
        // 8 gives 4.
        float half = 0.5f * p.size * Lerp(startSizeFactor, endSizeFactor, life) * pixelScale;
        Vec2 centre = simulationSpace == Space::World ? p.pos : world.Apply(p.pos);
        float rad = p.rotation * kPi / 180.0f;
        // Half the quad's width along its turned x axis; ay is the same vector a quarter turn on.
        // Only the particle's own rotation enters, so turning the node does not turn the quads.
        Vec2 ax{std::cos(rad) * half, std::sin(rad) * half};
        Vec2 ay{-ax.y, ax.x};
        Vec2 corners[4] = {centre - ax - ay, centre + ax - ay, centre + ax + ay, centre - ax + ay};
        b.Quad(tex, corners, uv, c);
    }
}

namespace detail {

namespace {
FloatRange ReadRange(const json& j, const char* what) {
    if (j.is_number()) return {j.get<float>(), j.get<float>()};
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        FloatRange r{j[0].get<float>(), j[1].get<float>()};
        // Reversed pairs are accepted: [5, 2] becomes 2 to 5.
        if (r.max < r.min) std::swap(r.min, r.max);
        return r;
    }
    throw std::runtime_error(std::string("ParticleSystem ") + what + " must be a number or [min, max]");
}
}  // namespace

void RegisterParticleSystem() {
    RegisterComponentType<ParticleSystem>("ParticleSystem", [](const json& j, PrefabContext& ctx) {
        auto p = std::make_unique<ParticleSystem>();
        if (j.contains("sprite") && !j["sprite"].is_null()) {
            std::string name = j["sprite"].get<std::string>();
            p->sprite = ctx.sprite ? ctx.sprite(name) : nullptr;
            // Also reached when the context has no sprite lookup. Leaving the sprite out is
            // allowed, but a name that cannot be resolved is an error.
            if (!p->sprite) throw std::runtime_error("sprite \"" + name + "\" is not loaded");
        }
        if (j.contains("color")) p->color = ReadColor(j["color"]);
        p->duration = j.value("duration", 5.0f);
        p->loop = j.value("loop", true);
        p->playOnAwake = j.value("playOnAwake", true);
        p->rateOverTime = j.value("rateOverTime", 10.0f);
        if (p->duration < 0 || p->rateOverTime < 0) throw std::runtime_error("ParticleSystem duration and rate must be >= 0");
        for (const json& b : j.value("bursts", json::array())) {
            if (!b.is_array() || b.size() != 2 || !b[0].is_number() || !b[1].is_number())
                throw std::runtime_error("ParticleSystem bursts are [time, count] pairs");
            p->bursts.push_back({b[0].get<float>(), b[1].get<int>()});
        }
        // Fields missing from the JSON keep the values the component was constructed with.
        if (j.contains("startLifetime")) p->startLifetime = ReadRange(j["startLifetime"], "startLifetime");
        if (j.contains("startSpeed")) p->startSpeed = ReadRange(j["startSpeed"], "startSpeed");
        if (j.contains("startSize")) p->startSize = ReadRange(j["startSize"], "startSize");
        if (j.contains("startRotation")) p->startRotation = ReadRange(j["startRotation"], "startRotation");
        if (j.contains("gravity")) p->gravity = ReadVec2(j["gravity"]);
        if (j.contains("colorOverLifetime")) {
            const json& c = j["colorOverLifetime"];
            if (!c.is_array() || c.size() != 2) throw std::runtime_error("ParticleSystem colorOverLifetime is [start, end]");
            p->startColor = ReadColor(c[0]);
            p->endColor = ReadColor(c[1]);
        }
        if (j.contains("sizeOverLifetime")) {
            FloatRange s = ReadRange(j["sizeOverLifetime"], "sizeOverLifetime");
            const json& sj = j["sizeOverLifetime"];
            // Read again from the JSON because ReadRange sorts its ends: [1, 0] must stay a shrink
            // from 1 to 0, not turn into growth. The call above still does the checking.
            p->startSizeFactor = sj.is_array() ? sj[0].get<float>() : s.min;
            p->endSizeFactor = sj.is_array() ? sj[1].get<float>() : s.max;
        }
        std::string shape = j.value("shape", "point");
        if (shape == "point") p->shape = ParticleSystem::Shape::Point;
        else if (shape == "circle") p->shape = ParticleSystem::Shape::Circle;
        else throw std::runtime_error("ParticleSystem shape \"" + shape + "\" is not point or circle");
        // Has an effect only with the circle shape; Spawn uses 0 for a point.
        p->radius = j.value("radius", 0.0f);
        std::string space = j.value("simulationSpace", "local");
        if (space == "local") p->simulationSpace = ParticleSystem::Space::Local;
        else if (space == "world") p->simulationSpace = ParticleSystem::Space::World;
        else throw std::runtime_error("ParticleSystem simulationSpace \"" + space + "\" is not local or world");
        p->maxParticles = j.value("maxParticles", 1000);
        p->seed = j.value("seed", static_cast<uint64_t>(1));
        p->raycastTarget = false;
        return p;
    });
}

}  // namespace detail
}  // namespace sk
