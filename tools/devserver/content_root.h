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

}  // namespace sk::devserver
