#pragma once
// Files served by address from one directory, never from outside it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sk::devserver {

enum class ContentStatus { Ok, BadAddress, NotFound };

struct ContentFile {
    ContentStatus status = ContentStatus::NotFound;
    std::filesystem::path file;  // canonical, inside the root; set when Ok
    std::string contentType;
};

class ContentRoot {
public:
    // Throws std::runtime_error when `dir` is not an existing directory.
    explicit ContentRoot(const std::filesystem::path& dir);

    // `address` is the decoded path below /content/ ("Assets/.../x.prefab").
    // Addresses with "..", ".", empty segments, NUL or a leading "/" are BadAddress;
    // anything whose real location (symlinks resolved) is outside the root, or that
    // is not a regular file, is NotFound.
    [[nodiscard]] ContentFile Resolve(std::string_view address) const;
    [[nodiscard]] const std::filesystem::path& Dir() const { return root; }

private:
    std::filesystem::path root;  // canonical
};

[[nodiscard]] std::string ContentTypeOf(const std::filesystem::path& file);

// What lets a client keep a copy and ask whether it is still current: an entity tag made of
// the file's size and modification time (in nanoseconds), and that time as an HTTP date.
struct ContentValidators {
    std::string etag;          // quoted, as sent
    std::string lastModified;  // "Thu, 24 Dec 2026 16:41:13 GMT"
    long long mtimeSeconds = 0;
};
// Empty validators when the file cannot be looked at.
[[nodiscard]] ContentValidators ValidatorsOf(const std::filesystem::path& file);
// True when the request's If-None-Match names the current tag (or "*"), or, with no
// If-None-Match, its If-Modified-Since is not older than the file: the client's copy is
// current and the reply is 304 without a body.
[[nodiscard]] bool NotModified(const ContentValidators& current, std::string_view ifNoneMatch,
                               std::string_view ifModifiedSince);
// Level files are published once under their number and never change; everything else
// (the catalogue above all) may change while the game runs and is revalidated.
[[nodiscard]] std::string CacheControlOf(std::string_view address);

}  // namespace sk::devserver
