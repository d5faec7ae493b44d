/*
 * Turns a requested address into a file below one fixed directory and supplies the header values
 * for sending and caching it. The constructor fixes the canonical root, and Resolve then checks
 * the address text, resolves the real location on disk and compares the two before it reports Ok.
 * The free functions hold no state: ValidatorsOf reads the file's size and time, and NotModified
 * compares the result with what the client sent. CacheControlOf works from the address alone.
 */
#include "content_root.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <array>
#include <cctype>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace sk::devserver {

namespace {

// Checks the text only, before the disk is touched. Backslashes and percent signs are ordinary
// characters here, so the address must already be decoded.
[[nodiscard]] bool IsSafeAddress(std::string_view address) {
    if (address.empty() || address.front() == '/' || address.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The bound is <= so that a trailing slash is seen: for "a/" the second pass starts at 2,
    // equal to the size, finds an empty segment and refuses the address.
    while (start <= address.size()) {
        const std::size_t slash = std::min(address.find('/', start), address.size());
        const std::string_view segment = address.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = slash + 1;
    }
    return true;
}

// Compares whole path components, not characters, so /srv/content2 does not count as inside
// /srv/content. Both paths must be canonical. The root itself gives false, because nothing of the
// file's path is left after it.
[[nodiscard]] bool IsInside(const std::filesystem::path& root, const std::filesystem::path& file) {
    auto r = root.begin();
    auto f = file.begin();
    for (; r != root.end(); ++r, ++f) {
        if (f == file.end() || *r != *f) return false;
    }
    return f != file.end();
}

}  // namespace

ContentRoot::ContentRoot(const std::filesystem::path& dir) {
    std::error_code ec;
    root = std::filesystem::canonical(dir, ec);
    if (ec || !std::filesystem::is_directory(root, ec)) {
        throw std::runtime_error("content directory " + dir.string() + " does not exist or is not a directory");
    }
}

ContentFile ContentRoot::Resolve(std::string_view address) const {
    ContentFile out;
    if (!IsSafeAddress(address)) {
        out.status = ContentStatus::BadAddress;
        return out;
    }
    std::error_code ec;
    // canonical() follows every symlink, so a link pointing out of the root is caught here.
    const auto real = std::filesystem::canonical(root / std::filesystem::path(address), ec);
    // The order matters: after a failed canonical() the path means nothing, so ec is tested first.
    // Each of these failures leaves the default status, NotFound.
    if (ec || !IsInside(root, real) || !std::filesystem::is_regular_file(real, ec)) return out;
    out.status = ContentStatus::Ok;
    out.file = real;
    // Taken from the requested name, not the resolved one, so a symlink is typed by its own
    // extension.
    out.contentType = ContentTypeOf(address);
    return out;
}

std::string ContentTypeOf(const std::filesystem::path& file) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
        {".prefab", "application/json"},
        {".scene", "application/json"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},
        {".mp3", "audio/mpeg"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".txt", "text/plain; charset=utf-8"},
        {".md", "text/markdown; charset=utf-8"},
        {".atlas", "text/plain; charset=utf-8"},
    }};
    std::string ext = file.extension().string();
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [suffix, type] : kTypes) {
        if (ext == suffix) return std::string(type);
    }
    return "application/octet-stream";
}

ContentValidators ValidatorsOf(const std::filesystem::path& file) {
    ContentValidators v;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return v;
    char tag[64];
    // Hexadecimal size, a dash, then nanoseconds since the epoch; a file of 255 bytes gives a tag
    // starting "ff-. The quotes are part of the value.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                      static_cast<unsigned long long>(st.st_mtim.tv_nsec));
    v.etag = tag;
    v.mtimeSeconds = static_cast<long long>(st.st_mtim.tv_sec);
    std::tm tm{};
    const time_t t = st.st_mtim.tv_sec;
    gmtime_r(&t, &tm);
    char date[64];
    if (std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &tm) > 0) v.lastModified = date;
    return v;
}

bool NotModified(const ContentValidators& current, std::string_view ifNoneMatch, std::string_view ifModifiedSince) {
    if (current.etag.empty()) return false;
    if (!ifNoneMatch.empty()) {
        size_t start = 0;
        while (start < ifNoneMatch.size()) {
            size_t comma = std::min(ifNoneMatch.find(',', start), ifNoneMatch.size());
            std::string_view tag = ifNoneMatch.substr(start, comma - start);
            while (!tag.empty() && tag.front() == ' ') tag.remove_prefix(1);
            while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
            if (tag.starts_with("W/")) tag.remove_prefix(2);  // a weak match is enough for GET
            if (tag == "*" || tag == current.etag) return true;
            start = comma + 1;
        }
        // A non-empty If-None-Match decides alone; the date is not consulted when no tag matches.
        return false;
    }
    if (ifModifiedSince.empty() || ifModifiedSince.size() > 64) return false;
    std::tm tm{};
    const std::string text(ifModifiedSince);
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (!end || *end != '\0') return false;  // not an HTTP date: send the file
    // Compared in whole seconds, since the HTTP date carries no fraction; an equal time counts as
    // unchanged.
    return current.mtimeSeconds <= static_cast<long long>(timegm(&tm));
}

std::string CacheControlOf(std::string_view address) {
    if (address.starts_with("Assets/Prefabs/Levels/")) return "public, max-age=31536000, immutable";
    return "no-cache";
}

}  // namespace sk::devserver
