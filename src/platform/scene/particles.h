#pragma once
// A small particle emitter that draws itself as sprite quads. Prefab data (every member
// optional; a range is a number or [min, max], drawn uniformly):
//
//   {"type":"ParticleSystem","sprite":"UI/spark.png","duration":1,"loop":false,
//    "playOnAwake":true,"rateOverTime":20,"bursts":[[0,12],[0.5,4]],
//    "startLifetime":[0.4,0.8],"startSpeed":[200,400],"startSize":[20,40],"startRotation":[0,360],
//    "gravity":[0,-600],"colorOverLifetime":[[1,1,1,1],[1,1,1,0]],"sizeOverLifetime":[1,0.2],
//    "shape":"circle","radius":30,"simulationSpace":"world","maxParticles":100,"seed":1}
//
// Units: seconds, canvas units of the node (speed per second, gravity per second squared,
// y up), degrees. Shape "point" sends particles in every direction from the pivot; "circle"
// starts them inside the radius, moving outward. In "world" space particles keep the place
// they were emitted at when the node moves (trails); in "local" space they move with it.
// Emission follows the node's activity: particles age only while it is active.
// Deterministic: the emitter draws from its own source seeded by `seed`.
#include <cstdint>
#include <vector>

#include "platform/core/random.h"
#include "platform/scene/graphics.h"

namespace sk {

struct FloatRange {
    float min = 0, max = 0;
};

class ParticleSystem : public ComponentT<ParticleSystem, Graphic> {
public:
    enum class Shape : uint8_t { Point, Circle };
    enum class Space : uint8_t { Local, World };
    struct Burst {
        float time = 0;
        int count = 0;
    };
    struct Particle {
        Vec2 pos;       // local (canvas units) or world (pixels), as the space says
        Vec2 velocity;  // per second, in the same space
        float age = 0, lifetime = 1, size = 1, rotation = 0;
    };

    ParticleSystem() { raycastTarget = false; }

    SpritePtr sprite;
    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;
    float rateOverTime = 10;  // particles per second
    std::vector<Burst> bursts;
    FloatRange startLifetime{5, 5};
    FloatRange startSpeed{5, 5};
    FloatRange startSize{1, 1};
    FloatRange startRotation{0, 0};
    Vec2 gravity{0, 0};
    Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 1};
    float startSizeFactor = 1, endSizeFactor = 1;
    Shape shape = Shape::Point;
    float radius = 0;
    Space simulationSpace = Space::Local;
    int maxParticles = 1000;
    uint64_t seed = 1;

    // Starts (or restarts) emitting from the beginning of the duration.
    void Play();
    // Stops emitting; live particles play out.
    void Stop();
    // Removes every live particle (emission is not affected).
    void Clear();
    // Emits n particles at once (within maxParticles).
    void Emit(int n);
    // Emitting, or particles still alive.
    [[nodiscard]] bool isPlaying() const { return emitting_ || !particles_.empty(); }
    [[nodiscard]] bool isEmitting() const { return emitting_; }
    [[nodiscard]] size_t particleCount() const { return particles_.size(); }
    [[nodiscard]] const std::vector<Particle>& particles() const { return particles_; }
    // Advances the simulation (Update does this each frame).
    void Simulate(float dt);

    void Emit(DrawBuilder& b, const Affine& world, float alpha) const override;
    [[nodiscard]] bool Raycast(Vec2) const override { return false; }

protected:
    void Awake() override;
    void Update(float dt) override { Simulate(dt); }

private:
    void Spawn();
    std::vector<Particle> particles_;
    Random rng_;
    float time_ = 0;
    float rateCarry_ = 0;  // fraction of a particle owed by the rate
    bool emitting_ = false;
    bool seeded_ = false;
};

namespace detail {
void RegisterParticleSystem();
}

}  // namespace sk
