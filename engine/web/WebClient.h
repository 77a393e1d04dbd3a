#pragma once
// HTTP requests for the runtime: form POSTs and GETs that complete later, on the
// main thread, as an Async<WebResponse>. Built on libcurl's multi interface, which
// never blocks: the main loop calls pump() once a frame (frame step 4) and finished
// requests complete there, never anywhere else and never on another thread.
//
// Owned by the World (or a test); every member is main-thread only.
// Conventions:
// - any HTTP status, 2xx or not, is a WebResponse; only transport failures (refused,
//   DNS, TLS, time-out, a reply over its cap, cancelled) complete with an sb::Error.
//   Time-out messages start with "timed out", cancellations with "cancelled".
// - two time-outs: one for the whole request (API calls want an answer in bounded
//   time) and one for a stall, no byte moving either way (a long download on a slow
//   link goes on as long as bytes flow). Stalls are judged in pump(), after curl has
//   read what the sockets hold, so a late pump never passes for a stalled peer.
// - replies are capped (the client's default or the request's): a longer one fails
//   as soon as it passes the cap, so an endless reply costs no more than the cap.
// - error messages name the method and the address (without its query) and never
//   the form body, which may hold tokens and keys.
// - TLS peer and host verification are always on; the CA file can be replaced
//   (a test certificate, a pinned bundle) but not switched off.
// - several requests may be in flight at once; they complete independently, in the
//   order they finish.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Async.h"
#include "engine/core/Subsystem.h"

namespace sb {

struct WebResponse {
    long status = 0;   // the HTTP status code of the answer
    std::string body;  // the answer's body as received
};

// Name/value pairs, sent in this order.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// Takes the reply body as it arrives, with the reply's status, instead of
// WebResponse::body (which then stays empty). Called on the main thread inside
// pump(); returning false stops the transfer, which then fails.
using WebBodySink = std::function<bool(long status, std::string_view bytes)>;

struct WebRequestOptions {
    // Whole request, connect included; empty = the client's default; 0 = no limit on
    // the whole (a download of any length), the stall time-out still holds.
    std::optional<double> timeoutSeconds;
    std::vector<std::pair<std::string, std::string>> headers;  // extra request headers, name and value
    std::optional<double> stallSeconds;   // fails when no byte moved for this long; empty = the client's default
    std::optional<size_t> maxReplyBytes;  // a longer reply body fails; empty = the client's default
    WebBodySink onBody;                   // empty = collect the body into WebResponse::body
};

struct WebClientConfig {
    double timeoutSeconds = 15.0;       // default time-out of a whole request
    std::string caFile;                 // PEM bundle of trusted CAs; empty = the system's store
    std::string userAgent = "Sunbun";   // sent as User-Agent with every request
    double stallSeconds = 15.0;         // default time-out of a stall
    size_t maxReplyBytes = 16u << 20;   // default cap of a reply body: game server answers are small
};

// application/x-www-form-urlencoded text of the fields, in their order: letters,
// digits and "-._~" stay, space becomes "+", every other byte (UTF-8 included) %XX.
std::string urlEncodeForm(const FormFields& fields);

class WebClient final : public Subsystem {
public:
    explicit WebClient(WebClientConfig config = {});
    // Requests still in flight complete with a "cancelled" error, here, on the main thread.
    ~WebClient() override;
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Starts a POST of the URL-encoded fields (Content-Type application/x-www-form-urlencoded).
    Async<WebResponse> post(const std::string& url, const FormFields& fields,
                            const WebRequestOptions& options = {});
    // Starts a GET.
    Async<WebResponse> get(const std::string& url, const WebRequestOptions& options = {});

    // Non-blocking: moves every transfer on as far as it can without waiting and
    // completes the finished ones, in the order they finished. Callbacks may start
    // new requests; those are moved on from the next pump().
    void pump() override;

    // Requests started and not yet completed.
    size_t inFlight() const { return m_transfers.size(); }

private:
    struct Transfer;
    Async<WebResponse> start(const char* method, const std::string& url, std::string postBody,
                             const WebRequestOptions& options);
    bool onOwnerThread() const { return std::this_thread::get_id() == m_owner; }

    WebClientConfig m_config;
    void* m_multi = nullptr;  // the CURLM handle, kept opaque so users need no curl headers
    std::unordered_map<void*, std::unique_ptr<Transfer>> m_transfers;  // by CURL easy handle
    std::thread::id m_owner;  // the thread that made the client: the only one allowed to use it
    bool m_closing = false;   // set by the destructor: requests started from its callbacks fail at once
};

}  // namespace sb
