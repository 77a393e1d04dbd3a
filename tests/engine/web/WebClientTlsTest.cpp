// WebClient over HTTPS: the peer's certificate and name are always checked.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/web/WebClient.h"
#include "tests/support/TestCertificate.h"
#include "tests/support/TestHttpServer.h"

namespace sb {
namespace {

using namespace std::chrono_literals;
using ::testing::StartsWith;

// Serves one page over HTTPS under a certificate for localhost alone and fetches it once per case,
// varying the CA file and the host in the URL. Each fetch goes through this helper, which pumps
// the client on the calling thread until the request is done. After ten seconds it returns an
// error of its own, so a stuck request fails the test instead of hanging it.
Result<WebResponse> await(WebClient& client, const Async<WebResponse>& async) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!async.done() && std::chrono::steady_clock::now() < deadline) {
        client.pump();
        std::this_thread::sleep_for(1ms);
    }
    if (!async.done()) return makeError("did not complete");
    return async.result();
}

TEST(WebClientTls, VerifiesThePeerAndItsName) {
    test::TestCertificate certificate({"DNS:localhost"});  // good for "localhost" only
    test::TestHttpServer https(&certificate);
    https.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello over tls", "text/plain");
    });
    https.start();
    const std::string byName = "https://localhost:" + std::to_string(https.port()) + "/hello";
    const std::string byAddress = https.url("/hello");  // 127.0.0.1: not a name on the certificate

    struct Case {
        const char* name;
        std::string caFile;
        std::string url;
        bool succeeds;
    };
    const Case cases[] = {
        {"trusted and named", certificate.certFile(), byName, true},
        {"unknown issuer", "", byName, false},
        {"trusted, wrong name", certificate.certFile(), byAddress, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, so no CA setting or open connection carries over from the
        // one before.
        WebClient client(WebClientConfig{.caFile = c.caFile});
        const auto r = await(client, client.get(c.url));
        if (c.succeeds) {
            ASSERT_TRUE(r.ok()) << r.error().message;
            EXPECT_EQ(r->status, 200);
            EXPECT_EQ(r->body, "hello over tls");
        } else {
            ASSERT_FALSE(r.ok()) << "status " << r->status;
            // The helper's timeout error lacks this prefix, so a request that merely hangs does
            // not pass for a refusal.
            EXPECT_THAT(r.error().message, StartsWith("GET " + c.url + " failed: "));
        }
    }
}

}  // namespace
}  // namespace sb
