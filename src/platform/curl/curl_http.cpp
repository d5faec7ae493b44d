/*
 * Runs HTTP transfers on one worker thread and hands their results back on the thread that calls
 * Pump. Get and Post wrap their arguments in a Request, and Submit queues it and wakes the worker.
 * Run starts queued requests, drives libcurl, and queues each finished response with its callback,
 * which Pump then calls. The two queues, the stop flag and the deadline cross threads under one
 * mutex, while running transfers and the count of large bodies belong to the worker. Shutdown has
 * to join the worker before the multi handle is freed, and it drops callbacks that have not run
 * yet.
 */
#include "platform/curl/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace sk {
namespace {

using SteadyClock = std::chrono::steady_clock;

void GlobalInit() {
    // Several clients may be built, even at the same time; the first one initialises libcurl and
    // the others wait here until that is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Reason phrases for replies that carry none (HTTP/2 status lines have no phrase).
const char* ReasonPhrase(long status) {
    switch (status) {
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 413: return "Payload Too Large";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "";
    }
}

struct Request;

// Which responses may grow past the small size (worker thread only).
struct LargeBodies {
    size_t small = 0;
    // Turns left: each grant takes one and ReleaseLarge gives it back, so this plus the number of
    // requests with isLarge set stays constant.
    int free = 0;
    std::deque<Request*> waiting;  // paused at the small size until a turn frees
};

// One transfer, from Get or Post until its result is delivered. It stays at one heap address and
// only its unique_ptr moves, because libcurl holds raw pointers to it, to its error buffer and to
// its POST body.
struct Request {
    LargeBodies* large = nullptr;
    bool isLarge = false;
    std::string url;
    HttpHeaders headers;
    std::string body;
    bool post = false;
    HttpCallback callback;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResponse response;
    std::string statusLine;
    bool tooBig = false;
    size_t maxBody = 0;
    char errbuf[CURL_ERROR_SIZE] = {};

    ~Request() {
        // The easy handle goes first, as it still refers to the header list and the error buffer.
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    size_t n = size * count;
    // Checked before the bytes are added, so the body never passes maxBody. The flag lets
    // ErrorText tell this abort from other write errors.
    if (r->response.body.size() + n > r->maxBody) {
        r->tooBig = true;
        return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    // With the default 64 KiB, a body of 60000 bytes that receives 16384 more would reach 76384,
    // above 65536, so it needs a free turn first.
    if (!r->isLarge && r->response.body.size() + n > r->large->small) {
        if (r->large->free == 0) {
            // libcurl keeps these bytes and hands them over again once resumed.
            r->large->waiting.push_back(r);
            return CURL_WRITEFUNC_PAUSE;
        }
        --r->large->free;
        r->isLarge = true;
        // One block for the whole body: pages count only once written, and growing by
        // doubling would hold the old and the new copy at once.
        r->response.body.reserve(r->maxBody);
    }
    r->response.body.append(data, n);
    return n;
}

// Takes one header line per call, status lines included. It returns the full count even for lines
// it ignores, since any other count would abort the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
        r->statusLine.assign(line);  // the last one wins (after 100 Continue or redirects)
        // A status line begins a new reply, so the fields of an interim reply must not mix with
        // those of the final one.
        r->response.headers.clear();
        return n;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return n;
    std::string name(line.substr(0, colon));
    // Names are kept in lower case, so lookups must use lower case too. The cast to unsigned char
    // keeps bytes above 127 within what tolower accepts.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    // A reply with thousands of fields is not worth keeping them all.
    if (r->response.headers.size() < 64) r->response.headers.emplace_back(std::move(name), std::string(value));
    return n;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

std::string ErrorText(CURLcode code, const Request& r) {
    // The buffer holds the message for this very transfer; when libcurl wrote none, the general
    // text for the code stands in.
    std::string detail = r.errbuf[0] ? r.errbuf : curl_easy_strerror(code);
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT: return "no connection: " + detail;
        case CURLE_OPERATION_TIMEDOUT: return "time-out: " + detail;
        // Shifting by 20 turns bytes into MiB, so the default limit of 16777216 reads as 16. This
        // code comes from libcurl's own size check, while tooBig below comes from OnBody.
        case CURLE_FILESIZE_EXCEEDED: return "response body exceeds " + std::to_string(r.maxBody >> 20) + " MiB";
        case CURLE_WRITE_ERROR:
            if (r.tooBig) return "response body exceeds " + std::to_string(r.maxBody >> 20) + " MiB";
            return "transfer failed: " + detail;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: return "bad reply: " + detail;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE: return "TLS failure: " + detail;
        default: return "transfer failed: " + detail;
    }
}

}  // namespace

struct CurlHttp::Impl {
    CurlHttpOptions options;
    CURLM* multi = nullptr;
    std::thread worker;

    std::mutex mutex;
    std::deque<std::unique_ptr<Request>> incoming;                 // guarded by mutex
    std::deque<std::pair<HttpCallback, HttpResponse>> completed;   // guarded by mutex
    std::condition_variable hasCompleted;                          // `completed` got one
    bool stopping = false;                                         // guarded by mutex
    SteadyClock::time_point deadline;                              // guarded by mutex
    bool shutDown = false;  // main-side: Shutdown has run

    std::map<CURL*, std::unique_ptr<Request>> active;  // worker only
    LargeBodies large;                                 // worker only

    // A finished transfer gives back its turn to grow, and the next waiting one takes it.
    void ReleaseLarge(Request& r) {
        // A transfer can end while it is still paused, by a time-out for instance. Its pointer
        // must leave the queue, or a later turn would go to a request that is already freed.
        std::erase(large.waiting, &r);
        if (r.isLarge) {
            r.isLarge = false;
            ++large.free;
        }
        while (large.free > 0 && !large.waiting.empty()) {
            Request* next = large.waiting.front();
            large.waiting.pop_front();
            --large.free;
            // Set before resuming, because libcurl may call OnBody from inside curl_easy_pause,
            // and OnBody has to find the turn already granted.
            next->isLarge = true;
            next->response.body.reserve(next->maxBody);
            curl_easy_pause(next->easy, CURLPAUSE_CONT);
        }
    }

    void Submit(std::unique_ptr<Request> r) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;  // dropped: nothing runs after Shutdown
            for (const auto& [k, v] : r->headers) {
                // A line break would start another header line in the request, and a colon in the
                // name would move the place where the value begins. The refusal is queued like a
                // reply, so the callback runs from Pump and not inside Get or Post.
                if (HasLineBreak(k) || HasLineBreak(v) || k.find(':') != std::string::npos || k.empty()) {
                    HttpResponse bad;
                    bad.error = "invalid request header";
                    completed.emplace_back(std::move(r->callback), std::move(bad));
                    hasCompleted.notify_all();
                    return;
                }
            }
            incoming.push_back(std::move(r));
        }
        // Without this the worker could sleep out its poll, up to 1000 ms, before it sees the
        // request. A wakeup sent between two polls makes the next one return at once.
        curl_multi_wakeup(multi);
    }

    // Sets up one transfer and adds it to the multi handle. Failure shows only in response.error,
    // which Run checks to deliver the request at once and keep it out of the active map.
    void Start(Request& r) {
        r.maxBody = options.maxBodyBytes;
        r.large = &large;
        r.easy = curl_easy_init();
        if (!r.easy) {
            r.response.error = "transfer failed: cannot create a transfer";
            return;
        }
        CURL* e = r.easy;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, &r);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r.errbuf);
        // Transfers run on the worker thread, where libcurl must not use signals for its
        // time-outs.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options.requestTimeoutMs);
        // Lets libcurl refuse a reply whose announced length is over the limit. OnBody counts what
        // really arrives, for replies that announce no length or unpack to more.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // decoded bytes count toward the limit
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &r);
        for (const auto& [k, v] : r.headers) r.headerList = curl_slist_append(r.headerList, (k + ": " + v).c_str());
        if (r.headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.headerList);
        if (r.post) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            // These bytes are not copied by libcurl, so r.body must stay unchanged until the
            // transfer is over. The size is given separately, so the body may contain zero bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
        }
        CURLMcode mc = curl_multi_add_handle(multi, e);
        if (mc != CURLM_OK) r.response.error = std::string("transfer failed: ") + curl_multi_strerror(mc);
    }

    void Finish(Request& r, CURLcode code) {
        // Stays 0 when the transfer failed before any reply came.
        long status = 0;
        curl_easy_getinfo(r.easy, CURLINFO_RESPONSE_CODE, &status);
        r.response.status = status;
        if (code != CURLE_OK) {
            r.response.error = ErrorText(code, r);
            // A cut-off body means nothing; it must not sit in memory until the callback runs.
            std::string().swap(r.response.body);
        } else if (status >= 400) {
            // From 400 up the status line becomes the error and the body is kept for the callback;
            // lower statuses leave the error empty. A line "HTTP/2 404" ends in its code and so
            // becomes "HTTP/2 404 Not Found".
            std::string line = r.statusLine.empty() ? "HTTP " + std::to_string(status) : r.statusLine;
            // A line with no phrase ends in the code itself.
            if (line.ends_with(std::to_string(status)) && *ReasonPhrase(status)) line += std::string(" ") + ReasonPhrase(status);
            r.response.error = line;
        }
    }

    void Deliver(std::unique_ptr<Request> r) {
        {
            std::lock_guard lock(mutex);
            // Once Shutdown has begun results are discarded, even those of transfers that finish
            // within its waiting time.
            if (stopping) return;
            completed.emplace_back(std::move(r->callback), std::move(r->response));
        }
        hasCompleted.notify_all();
    }

    void Run() {
        for (;;) {
            std::deque<std::unique_ptr<Request>> fresh;
            bool stop;
            SteadyClock::time_point until;
            {
                std::lock_guard lock(mutex);
                // The queue and the stop flag are read under one lock, and Submit refuses requests
                // once the flag is set. A round that sees stop therefore also holds the last
                // requests, and starts them before the loop may end.
                fresh.swap(incoming);
                stop = stopping;
                until = deadline;
            }
            for (auto& r : fresh) {
                Start(*r);
                if (!r->response.error.empty()) {
                    Deliver(std::move(r));
                    continue;
                }
                CURL* e = r->easy;
                active.emplace(e, std::move(r));
            }

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                // The handle and result are copied first, as removing the handle from the multi
                // handle invalidates msg.
                CURL* e = msg->easy_handle;
                CURLcode code = msg->data.result;
                curl_multi_remove_handle(multi, e);
                auto it = active.find(e);
                if (it == active.end()) continue;
                std::unique_ptr<Request> r = std::move(it->second);
                active.erase(it);
                ReleaseLarge(*r);
                Finish(*r, code);
                Deliver(std::move(r));
            }

            int waitMs = 1000;
            if (stop) {
                auto now = SteadyClock::now();
                // Shutdown(0) sets a deadline that has already passed here, so transfers get one
                // last perform and are then cut off.
                if (active.empty() || now >= until) break;
                // The division drops part of a millisecond, so one is added: with 250.7 ms left
                // the poll waits 251 ms and ends past the deadline, where 0 would make the loop
                // spin.
                waitMs = static_cast<int>(std::clamp<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1, 1, 1000));
            }
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        }
        // Handles must leave the multi handle before active.clear() destroys the requests, whose
        // destructors clean up the easy handles.
        for (auto& [e, r] : active) curl_multi_remove_handle(multi, e);
        large.waiting.clear();
        active.clear();
    }
};

CurlHttp::CurlHttp(CurlHttpOptions options) : impl_(std::make_unique<Impl>()) {
    GlobalInit();
    impl_->options = options;
    impl_->large.small = options.smallBodyBytes;
    // At least one turn must exist, or a response that outgrows the small size would stay paused
    // until it timed out.
    impl_->large.free = std::max(1, options.largeBodies);
    impl_->multi = curl_multi_init();
    // Started last, because Run reads the options, the turns and the multi handle as soon as it
    // begins.
    impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
}

CurlHttp::~CurlHttp() {
    // Does nothing if Shutdown has already run. Either way the worker is joined by now, so no
    // other thread is using the multi handle when it is freed.
    Shutdown(0.0);
    curl_multi_cleanup(impl_->multi);
}

void CurlHttp::Get(std::string url, HttpHeaders headers, HttpCallback callback) {
    auto r = std::make_unique<Request>();
    r->url = std::move(url);
    r->headers = std::move(headers);
    r->callback = std::move(callback);
    impl_->Submit(std::move(r));
}

void CurlHttp::Post(std::string url, HttpHeaders headers, std::string body, HttpCallback callback) {
    auto r = std::make_unique<Request>();
    r->url = std::move(url);
    r->headers = std::move(headers);
    r->body = std::move(body);
    r->post = true;
    r->callback = std::move(callback);
    impl_->Submit(std::move(r));
}

void CurlHttp::Pump() {
    if (impl_->shutDown) return;
    // Most frames have no answer: then no deque is made (making and dropping one allocates
    // and frees its blocks).
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->completed.empty()) return;
    }
    std::deque<std::pair<HttpCallback, HttpResponse>> ready;
    {
        std::lock_guard lock(impl_->mutex);
        // Swapped out so that callbacks run without the lock; one that calls Get or Post would
        // otherwise block on the same mutex in Submit.
        ready.swap(impl_->completed);
    }
    for (auto& [cb, response] : ready) {
        if (impl_->shutDown) break;  // a callback may shut the client down
        if (cb) cb(response);
    }
}

// Only waits: the reply stays queued and its callback runs at the next Pump. A negative time
// counts as zero.
bool CurlHttp::WaitForCompletion(double maxSeconds) {
    std::unique_lock lock(impl_->mutex);
    return impl_->hasCompleted.wait_for(lock, std::chrono::duration<double>(std::max(0.0, maxSeconds)),
                                        [this] { return !impl_->completed.empty() || impl_->stopping; }) &&
           !impl_->completed.empty();
}

void CurlHttp::Shutdown(double maxWaitSeconds) {
    if (impl_->shutDown) return;
    // Read and written without the lock, so Shutdown and Pump must be called from the same thread.
    // Setting it first also ends a Pump loop whose callback called Shutdown.
    impl_->shutDown = true;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        impl_->deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(std::max(0.0, maxWaitSeconds)));
        impl_->completed.clear();
    }
    // Makes the worker read the new flag and deadline now, and not after its current poll runs
    // out.
    curl_multi_wakeup(impl_->multi);
    if (impl_->worker.joinable()) impl_->worker.join();
}

}  // namespace sk
