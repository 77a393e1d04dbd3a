/*
 * Runs HTTP requests side by side on one thread over a libcurl multi handle. post() and get() meet
 * in start(), which fills a Transfer, hands its easy handle to curl and returns an Async. Nothing
 * moves until pump() is called, again and again: it lets curl work, during which the Transfer
 * callbacks take in the body and note activity, then gathers finished and stalled transfers and
 * completes them with a response or an error. m_transfers owns what is in flight, keyed by easy
 * handle. The destructor completes whatever is left as cancelled.
 */
#include "engine/web/WebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace sb {

namespace {

// libcurl wants one global init before any handle exists; it lives for the process.
void initCurlOnce() {
    // If clients are built on several threads at once, call_once makes the later ones wait until
    // the init is done.
    static std::once_flag once;
    std::call_once(once, [] {
        const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
        assert(code == CURLE_OK && "libcurl could not initialise");
        (void)code;
    });
}

CURLM* multiOf(void* p) { return static_cast<CURLM*>(p); }

// The address as it may appear in a message: without query or fragment, which can
// carry tokens.
std::string addressForMessage(const std::string& url) {
    // Cuts at whichever of ? and # comes first, so "/a?k=1#top" becomes "/a".
    const size_t cut = url.find_first_of("?#");
    return cut == std::string::npos ? url : url.substr(0, cut);
}

std::string formatSeconds(double seconds) {
    char text[32];
    // %g drops trailing zeros: 30.0 prints as 30, 2.5 as 2.5.
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

using Clock = std::chrono::steady_clock;

}  // namespace

// Builds a form body by joining name=value pairs with &: a field "a b" with the value "1&2" gives
// a+b=1%262. An empty list gives an empty string.
std::string urlEncodeForm(const FormFields& fields) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    auto encode = [&out](const std::string& text) {
        // Unsigned, so a byte of 0x80 or more shifts to an index of 8 to 15 into hex, not a
        // negative one: é is sent as %C3%A9.
        for (const unsigned char c : text) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                               (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
            if (plain) {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 0x0F];
            }
        }
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += '&';
        encode(fields[i].first);
        out += '=';
        encode(fields[i].second);
    }
    return out;
}

// One request in flight: the curl handle, everything curl reads from or writes to
// while it runs, and the result it completes.
struct WebClient::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string postBody;          // must outlive the transfer: curl reads it in place
    std::string body;              // the answer, as it arrives (unless onBody takes it)
    std::string description;       // "POST http://host/path", for messages
    double timeoutSeconds = 0.0;   // whole request; 0 = none
    double stallSeconds = 0.0;
    size_t maxReplyBytes = 0;
    size_t received = 0;           // body bytes so far
    curl_off_t uploaded = 0;       // as last reported by curl's progress callback
    // Set at the start, on body chunks and on upload progress; pump() measures the stall from
    // here.
    Clock::time_point lastActivity;
    WebBodySink onBody;
    // curl reports a refusal by the cap and one by the sink as the same write error, so these
    // flags tell pump() which it was.
    bool overCap = false;          // the write callback refused a reply past its cap
    bool stoppedBySink = false;    // onBody asked to stop
    bool stalled = false;          // pump() found nothing moved for stallSeconds
    char errorText[CURL_ERROR_SIZE] = {};
    AsyncSource<WebResponse> source;

    ~Transfer() {
        // The easy handle still points at the header list, so it goes first.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    // curl's write callback: every body byte passes here, inside curl_multi_perform().
    static size_t write(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        t->lastActivity = Clock::now();
        // Checked before the chunk is taken: with a cap of 10 and 8 bytes received, a chunk of 4
        // is refused whole.
        if (t->received + n > t->maxReplyBytes) {
            t->overCap = true;
            return 0;  // curl fails the transfer with a write error
        }
        t->received += n;
        if (!t->onBody) {
            t->body.append(data, n);
            return n;
        }
        // The headers come before the body, so the status is known at the first chunk and the sink
        // can tell an error page from the data it wants.
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        if (!t->onBody(status, std::string_view(data, n))) {
            t->stoppedBySink = true;
            return 0;
        }
        return n;
    }

    // curl's progress callback: an upload that moves on is not a stall either.
    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
        auto* t = static_cast<Transfer*>(user);
        if (ulnow != t->uploaded) {
            t->uploaded = ulnow;
            t->lastActivity = Clock::now();
        }
        return 0;
    }
};

WebClient::WebClient(WebClientConfig config)
    : m_config(std::move(config)), m_owner(std::this_thread::get_id()) {
    assert(m_config.timeoutSeconds > 0.0 && "a web time-out must be positive");
    initCurlOnce();
    m_multi = curl_multi_init();
    assert(m_multi && "libcurl could not create a multi handle");
}

WebClient::~WebClient() {
    assert(onOwnerThread());
    // Detach every transfer first, then complete: a callback that starts a request
    // now gets an immediate "cancelled" (m_closing) instead of a handle in a dying client.
    m_closing = true;
    std::vector<std::unique_ptr<Transfer>> pending;
    pending.reserve(m_transfers.size());
    for (auto& [easy, transfer] : m_transfers) {
        curl_multi_remove_handle(multiOf(m_multi), transfer->easy);
        pending.push_back(std::move(transfer));
    }
    m_transfers.clear();
    for (auto& transfer : pending) {
        transfer->source.complete(makeError("cancelled: " + transfer->description));
    }
    // The easy handles, already removed above, are freed before the multi handle they ran in.
    pending.clear();
    curl_multi_cleanup(multiOf(m_multi));
}

Async<WebResponse> WebClient::post(const std::string& url, const FormFields& fields,
                                   const WebRequestOptions& options) {
    return start("POST", url, urlEncodeForm(fields), options);
}

Async<WebResponse> WebClient::get(const std::string& url, const WebRequestOptions& options) {
    return start("GET", url, {}, options);
}

Async<WebResponse> WebClient::start(const char* method, const std::string& url, std::string postBody,
                                    const WebRequestOptions& options) {
    assert(onOwnerThread() && "WebClient is main-thread only");
    const std::string description = std::string(method) + " " + addressForMessage(url);
    if (m_closing) return Async<WebResponse>::ready(makeError("cancelled: " + description));

    auto transfer = std::make_unique<Transfer>();
    transfer->description = description;
    // Options left unset fall back to the client's config. A request may pass 0 to have no
    // whole-request limit, which the config's own default may not.
    transfer->timeoutSeconds = options.timeoutSeconds.value_or(m_config.timeoutSeconds);
    transfer->stallSeconds = options.stallSeconds.value_or(m_config.stallSeconds);
    transfer->maxReplyBytes = options.maxReplyBytes.value_or(m_config.maxReplyBytes);
    assert(transfer->timeoutSeconds >= 0.0 && "a web time-out cannot be negative");
    assert(transfer->stallSeconds > 0.0 && "a stall time-out must be positive");
    transfer->onBody = options.onBody;
    transfer->lastActivity = Clock::now();
    transfer->postBody = std::move(postBody);
    transfer->easy = curl_easy_init();
    if (!transfer->easy) {
        return Async<WebResponse>::ready(makeError(description + " failed: libcurl could not create a handle"));
    }

    CURL* easy = transfer->easy;
    // Never below 1 ms, since 0 has a meaning of its own to curl: 0.0002 s rounds to 0 and would
    // switch the whole-request limit off.
    auto millis = [](double seconds) { return std::max(1L, std::lround(seconds * 1000.0)); };
    const bool whole = transfer->timeoutSeconds > 0.0;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Refuses other schemes, such as file, that libcurl may have been built with.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would disturb a process with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, whole ? millis(transfer->timeoutSeconds) : 0L);
    // Connecting may take no longer than the stall time, or the whole limit if that is shorter:
    // limits of 30 s and 10 s give 10 s.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     millis(whole ? std::min(transfer->timeoutSeconds, transfer->stallSeconds) : transfer->stallSeconds));
    // A reply that announces its length is refused before its body arrives.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer->maxReplyBytes));
    // curl calls the progress callback only with this switched off.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    // curl keeps this bare pointer. The Transfer stays at one heap address while its unique_ptr
    // moves, so the pointer holds until the Transfer dies.
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty caFile leaves curl on its default certificate store.
    if (!m_config.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, m_config.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, m_config.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    if (std::string(method) == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // curl does not copy the body, hence the pointer into the Transfer. The explicit size
        // below keeps curl from measuring it with strlen.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->postBody.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->postBody.size()));
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    for (const auto& [name, value] : options.headers) {
        const std::string line = name + ": " + value;
        curl_slist* grown = curl_slist_append(transfer->headers, line.c_str());
        // On failure the old list is untouched and still held by transfer, whose destructor frees
        // it with the handle.
        if (!grown) {
            return Async<WebResponse>::ready(makeError(description + " failed: out of memory for headers"));
        }
        transfer->headers = grown;
    }
    if (transfer->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    const CURLMcode added = curl_multi_add_handle(multiOf(m_multi), easy);
    if (added != CURLM_OK) {
        return Async<WebResponse>::ready(
            makeError(description + " failed: " + curl_multi_strerror(added)));
    }
    // Taken before the move below leaves transfer null.
    Async<WebResponse> async = transfer->source.async();
    m_transfers.emplace(easy, std::move(transfer));
    return async;
}

void WebClient::pump() {
    assert(onOwnerThread() && "WebClient is main-thread only");
    if (m_transfers.empty()) return;

    int running = 0;
    // Does what can be done without waiting and returns; the write and progress callbacks run in
    // here, on this thread.
    curl_multi_perform(multiOf(m_multi), &running);

    // Collect first, complete after: callbacks then never run inside curl's message
    // walk, and may start new requests freely. A stalled transfer ends here, after
    // curl has had its chance to read what arrived.
    std::vector<std::pair<std::unique_ptr<Transfer>, CURLcode>> finished;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multiOf(m_multi), &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = m_transfers.find(msg->easy_handle);
        assert(it != m_transfers.end());
        const CURLcode code = msg->data.result;  // read before the handle is removed
        curl_multi_remove_handle(multiOf(m_multi), msg->easy_handle);
        finished.emplace_back(std::move(it->second), code);
        m_transfers.erase(it);
    }
    const Clock::time_point now = Clock::now();
    for (auto it = m_transfers.begin(); it != m_transfers.end();) {
        const std::chrono::duration<double> quiet = now - it->second->lastActivity;
        if (quiet.count() < it->second->stallSeconds) {
            ++it;
            continue;
        }
        curl_multi_remove_handle(multiOf(m_multi), it->second->easy);
        it->second->stalled = true;
        // CURLE_OK only fills the slot: stalled is tested before code below.
        finished.emplace_back(std::move(it->second), CURLE_OK);
        it = m_transfers.erase(it);
    }

    for (auto& [transfer, code] : finished) {
        // curl itself refuses a reply that announces too great a length; one that gives no length
        // is caught by the write callback.
        const bool overCap = transfer->overCap || code == CURLE_FILESIZE_EXCEEDED;
        // With no whole-request limit, the connect limit is the only curl timer set here, and it
        // is taken from stallSeconds, so its expiry is reported as a stall.
        if (transfer->stalled || (code == CURLE_OPERATION_TIMEDOUT && transfer->timeoutSeconds <= 0.0)) {
            transfer->source.complete(makeError("timed out: nothing arrived for " +
                                                formatSeconds(transfer->stallSeconds) + " s: " + transfer->description));
        } else if (code == CURLE_OK) {
            // Any HTTP status counts as an answer, 404 and 500 included. With onBody set, the body
            // here is empty, since the sink took the bytes.
            long status = 0;
            curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
            transfer->source.complete(WebResponse{status, std::move(transfer->body)});
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            transfer->source.complete(makeError("timed out after " + formatSeconds(transfer->timeoutSeconds) +
                                                " s: " + transfer->description));
        } else if (overCap) {
            transfer->source.complete(makeError(transfer->description + " failed: the reply is larger than " +
                                                std::to_string(transfer->maxReplyBytes) + " bytes"));
        } else if (transfer->stoppedBySink) {
            transfer->source.complete(makeError(transfer->description + " failed: stopped by its reader"));
        } else {
            // errorText has the details when curl filled it in; otherwise the general text for the
            // code is used.
            const std::string detail = transfer->errorText[0] ? transfer->errorText : curl_easy_strerror(code);
            transfer->source.complete(makeError(transfer->description + " failed: " + detail));
        }
    }
}

}  // namespace sb
