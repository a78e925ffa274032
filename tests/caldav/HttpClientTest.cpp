#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include "caldav/StallingHttpServer.h"
#include "calendar/caldav/DavXml.h"
#include "calendar/caldav/HttpClient.h"
#include "support/TestSupport.h"

namespace dorvane::caldav {
namespace {

using test::StallingHttpServer;
using ::testing::HasSubstr;

WebAddress at(const std::string& host, int port, const std::string& path = "/") {
    return *WebAddress::parse("http://" + host + ":" + std::to_string(port) + path);
}

HttpClientOptions options(std::chrono::milliseconds deadline = kDefaultRequestDeadline,
                          std::shared_ptr<const Cancellation> cancellation = nullptr,
                          bool allowPlainHttp = false) {
    return HttpClientOptions{deadline, std::move(cancellation), allowPlainHttp};
}

HttpClient plainClient(const WebAddress& origin, HttpClientOptions chosen = options()) {
    return HttpClient(origin, {}, std::nullopt, std::move(chosen));
}

TransferFailure failureOfSending(HttpClient& client, const WebAddress& address,
                                 std::string* message = nullptr) {
    try {
        client.send({HttpRequest::Method::Get, address, std::nullopt, {}, {}});
    } catch (const TransferError& error) {
        if (message) *message = error.what();
        return error.failure();
    }
    ADD_FAILURE() << address.text() << " was answered";
    return TransferFailure::Other;
}

// A server trickling its answer: the whole of it would take four seconds.
StallingHttpServer::Answer trickle(const std::string&) {
    return {200, std::string(40, 'x'), std::chrono::milliseconds(100)};
}

TEST(RequestDeadline, AnAnswerStillComingAtTheDeadlineFailsAndSaysSo) {
    StallingHttpServer server("127.0.0.1", trickle);
    const WebAddress address = at("127.0.0.1", server.port());
    HttpClient client = plainClient(address, options(std::chrono::milliseconds(500)));
    std::string message;
    EXPECT_EQ(failureOfSending(client, address, &message), TransferFailure::TimedOut);
    EXPECT_THAT(message, HasSubstr("within 0.5 seconds"));
    EXPECT_THAT(message, HasSubstr(address.text()));
}

TEST(Cancellation, StopsATransferUnderWayAndEveryLaterOne) {
    auto cancellation = std::make_shared<Cancellation>();
    // The server cancels as soon as it has the request, then answers slowly.
    StallingHttpServer server("127.0.0.1", [&](const std::string& head) {
        cancellation->cancel();
        return trickle(head);
    });
    const WebAddress address = at("127.0.0.1", server.port());
    HttpClient client = plainClient(address, options(kDefaultRequestDeadline, cancellation));
    EXPECT_EQ(failureOfSending(client, address), TransferFailure::Cancelled);
    EXPECT_EQ(failureOfSending(client, address), TransferFailure::Cancelled);
    EXPECT_EQ(server.requests(), 1);
}

// Plain http goes only to this machine, as the address connected to says, not the name.
TEST(PlainHttp, GoesOnlyToThisMachineUnlessAllowed) {
    StallingHttpServer server("0.0.0.0", [](const std::string&) {
        return StallingHttpServer::Answer{200, "fine"};
    });
    char hostName[256] = {};
    ::gethostname(hostName, sizeof hostName - 1);
    struct Case {
        std::string host;
        bool allowed;  // allowPlainHttp
        bool answered;
    };
    std::vector<Case> cases = {{"localhost", false, true}, {"127.0.0.1", false, true}};
    // A name that is not "localhost" but leads here, where this machine has one.
    if (addrinfo* found = nullptr; ::getaddrinfo(hostName, nullptr, nullptr, &found) == 0) {
        const auto* first = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        if (found->ai_family == AF_INET && (ntohl(first->sin_addr.s_addr) >> 24) == 127) {
            cases.push_back({hostName, false, true});
        }
        ::freeaddrinfo(found);
    }
    const std::string outside = test::nonLoopbackAddress();
    if (outside.empty()) {
        ADD_FAILURE() << "this machine has no address but loopback: the refusal is not checked";
    } else {
        cases.push_back({outside, false, false});
        cases.push_back({outside, true, true});
    }
    for (const Case& item : cases) {
        const WebAddress address = at(item.host, server.port());
        HttpClient client =
            plainClient(address, options(kDefaultRequestDeadline, nullptr, item.allowed));
        const int before = server.requests();
        if (item.answered) {
            EXPECT_EQ(client.send({HttpRequest::Method::Get, address, std::nullopt, {}, {}}).body,
                      "fine")
                << item.host;
        } else {
            std::string message;
            EXPECT_EQ(failureOfSending(client, address, &message), TransferFailure::Refused);
            EXPECT_THAT(message, HasSubstr("not encrypted"));
            EXPECT_EQ(server.requests(), before) << "the request was sent to " << item.host;
        }
    }
}

TEST(PlainHttp, AnHttpsOriginSendsNothingOverPlainHttp) {
    StallingHttpServer server("127.0.0.1", [](const std::string&) {
        return StallingHttpServer::Answer{200, "events"};
    });
    HttpClient client(*WebAddress::parse("https://127.0.0.1/"), {"ada", "secret"}, std::nullopt,
                      options(kDefaultRequestDeadline, nullptr, true));
    std::string message;
    EXPECT_EQ(failureOfSending(client, at("127.0.0.1", server.port(), "/ada/work/"), &message),
              TransferFailure::Refused);
    EXPECT_THAT(message, HasSubstr("not encrypted"));
    EXPECT_EQ(server.requests(), 0);
}

TEST(BodyFile, TheBodyGoesToTheFileNotToMemory) {
    StallingHttpServer server("127.0.0.1", [](const std::string&) {
        return StallingHttpServer::Answer{200, std::string(100000, 'e')};
    });
    test::TemporaryFolder folder;
    const WebAddress address = at("127.0.0.1", server.port());
    HttpClient client = plainClient(address);
    test::writeFile(folder / "body", "an older, longer content that must not remain at the end");
    HttpRequest request{HttpRequest::Method::Get, address, std::nullopt, {}, folder / "body"};
    const HttpResponse response = client.send(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(test::readFile(folder / "body"), std::string(100000, 'e'));
    EXPECT_EQ(client.totals().bodyBytes, 100000u);
}

// A display name saved in another encoding: one stray byte, read as U+FFFD, the rest as sent.
TEST(MultiStatus, AByteThatIsNotUtf8IsReadAsAReplacementCharacter) {
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:multistatus xmlns:d=\"DAV:\"><d:response>"
        "<d:href>/ada/cafe/</d:href><d:propstat><d:prop><d:displayname>Caf\xe9 \xc3\xa0 la "
        "carte</d:displayname></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
        "</d:response></d:multistatus>";
    std::string error;
    const auto parsed = parseMultiStatus(body, error);
    ASSERT_TRUE(parsed) << error;
    ASSERT_EQ(parsed->responses.size(), 1u);
    EXPECT_EQ(parsed->responses[0].text(davNs, "displayname"), "Caf\xEF\xBF\xBD \xc3\xa0 la carte");
}

}  // namespace
}  // namespace dorvane::caldav

namespace dorvane::caldav {
namespace {

// A multiget answer streamed to a file, whose calendar data holds a byte that is not UTF-8 and
// a NUL: each is read as U+FFFD and every response is handed on; a character that stands across
// two of the pieces the file is read in stays whole.
TEST(MultiStatus, AStreamedAnswerWithBadBytesIsReadWithReplacementCharacters) {
    test::TemporaryFolder folder;
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:multistatus xmlns:d=\"DAV:\" "
        "xmlns:c=\"urn:ietf:params:xml:ns:caldav\">";
    auto response = [](const std::string& href, const std::string& data) {
        return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><c:calendar-data>" +
               data + "</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status>" +
               "</d:propstat></d:response>";
    };
    const std::string first =
        response("/a.ics", std::string("SUMMARY:Caf\xe9 and a NUL ") + '\0' + "here");
    // "\xc3\xa0" (à) starts on the last byte of the first MiB the reader takes in.
    const std::size_t padding = (std::size_t{1} << 20) - head.size() - first.size() -
                                std::string(
                                    "<d:response><d:href>/b.ics</d:href><d:propstat>"
                                    "<d:prop><c:calendar-data>")
                                    .size() -
                                1;
    const std::string second = response("/b.ics", std::string(padding, 'p') + "\xc3\xa0 end");
    const std::filesystem::path file = folder / "answer";
    test::writeFile(file, head + first + second + "</d:multistatus>");

    std::vector<std::string> data;
    std::string error;
    const auto token = readMultiStatusFile(
        file,
        [&](DavResponse&& item) {
            data.push_back(item.text(caldavNs, "calendar-data").value_or(""));
        },
        error);
    ASSERT_TRUE(token) << error;
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0], "SUMMARY:Caf\xEF\xBF\xBD and a NUL \xEF\xBF\xBDhere");
    EXPECT_TRUE(data[1].ends_with("p\xc3\xa0 end")) << data[1].substr(data[1].size() - 10);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "the well-formed copy is removed";
}

}  // namespace
}  // namespace dorvane::caldav
