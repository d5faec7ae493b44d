#pragma once
// The single instance of a manager or screen class: the object registers itself when it
// wakes (RegisterInstance in Awake) and is forgotten when it goes (ReleaseInstance, also
// done by the destructor). Callers reach it in one of two ways:
//
//   X::Instance()  the quiet form, for callers to whom its absence is normal: teardown,
//                  a scene or a test without that screen. Null then, and nothing is said.
//   X::Required()  where one must exist: when there is none, one error line names the
//                  class and the call site (once per site, however often it is reached),
//                  and the result is null, so the caller skips its work as before.
//
//   class GameManager : public sk::ComponentT<GameManager>, public sk::SingleInstance<GameManager>
#include <typeinfo>

namespace sk {

// Writes "<class> has no instance at <file>:<line> (<function>)" the first time a site asks.
void ReportMissingInstance(const std::type_info& type, const char* file, unsigned line, const char* function);

template <class T>
class SingleInstance {
public:
    [[nodiscard]] static T* Instance() { return instance_; }
    // The call site comes from the compiler's builtins (std::source_location is not there in
    // every compiler the project builds with).
    [[nodiscard]] static T* Required(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                     const char* function = __builtin_FUNCTION()) {
        if (!instance_) ReportMissingInstance(typeid(T), file, line, function);
        return instance_;
    }

protected:
    // Holds no state of its own, so a copy (a cloned component) is not the instance until
    // it registers itself.
    ~SingleInstance() { ReleaseInstance(); }

    void RegisterInstance() {
        instance_ = static_cast<T*>(this);
        owner_ = this;
    }
    // Forgets this object if it is the instance; another one stays registered.
    void ReleaseInstance() {
        if (owner_ != this) return;
        instance_ = nullptr;
        owner_ = nullptr;
    }

private:
    static inline T* instance_ = nullptr;
    static inline const SingleInstance* owner_ = nullptr;
};

}  // namespace sk
