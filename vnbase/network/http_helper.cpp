#include "vnbase/network/http_helper.h"

#include <chrono>
#include <string>
#include <utility>

#include "platform/http/transfer.h"

namespace Network {
namespace {

// The poller's time-out governs; the transport stops a little later so that a thread nobody polls ends too.
constexpr std::int32_t kTransportGraceMs = 1000;

std::vector<std::string> HeaderLines(const String& headerText) {
    std::vector<std::string> lines;
    if (headerText.IsEmpty()) return lines;
    for (const String& line : String::SplitList('\n', headerText)) {
        if (!line.IsEmpty()) lines.push_back(line.ToStdString());
    }
    return lines;
}

// The text an outcome leaves for the caller. None: the request ends without a text, and the caller learns
// of it by its time-out (a connection or request that cannot be opened, or a stop).
std::optional<String> ErrorTextFor(const Platform::Http::Error& error, bool post) {
    using Platform::Http::Failure;
    switch (error.failure) {
        case Failure::Setup:
            return String("Unable to obtain internet handle.");
        case Failure::InvalidRequest:
        case Failure::Connect:
            if (post) return std::nullopt;
            return String("Unable to obtain internet file handle.");
        case Failure::NoResponse:
            if (post) return String("Unable to send the request.");
            return String("Unable to obtain internet file handle.");
        case Failure::Status:
            return String("HTTP Status %1").ArgInt(error.status);
        case Failure::NoLength:
            return String("Unable to query size information.");
        case Failure::TooLarge:
            return String("Response too large.");
        case Failure::Truncated:
            return String("Unable to read data from the server.");
        case Failure::TimedOut:
            return String("HTTP Timeout");
        case Failure::Aborted:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

HttpHelper::HttpHelper(Links linksIn, String urlIn, String headerTextIn, std::optional<String> bodyIn,
                       std::int32_t timeoutMsIn)
    : Util::Thread(kThreadName, 3),
      links(std::move(linksIn)),
      url(std::move(urlIn)),
      headerText(std::move(headerTextIn)),
      body(std::move(bodyIn)),
      timeoutMs(timeoutMsIn) {}

HttpHelper::~HttpHelper() {
    if (links.abort) links.abort->store(true);
    EndAllRuns();
}

void HttpHelper::Record(const String& text) {
    Atomic::ScopedLock guard(*links.lock);
    // The first failure stays: a time-out the poller recorded is not replaced by the stop it caused.
    if (links.errorText->IsEmpty()) *links.errorText = text;
}

void HttpHelper::Run() {
    if (!links.lock || !links.errorText) return;
    if (!links.responseBytes || !links.abort || !links.done) {
        Record("Invalid request handle.");
        return;
    }
    if (links.abort->load()) return;

    Platform::Http::Request request;
    request.url = url.ToStdString();
    if (body) {
        // A URL without a scheme names a host, which is spoken to in plain HTTP.
        if (!url.Find("://")) request.url = "http://" + request.url;
        request.formBody = body->ToStdString();
    } else {
        request.headerLines = HeaderLines(headerText);
        request.requireContentLength = true;
    }
    if (timeoutMs >= 0)
        request.timeout = std::chrono::milliseconds(timeoutMs + std::int64_t{kTransportGraceMs});

    auto result = Platform::Http::Perform(request, *links.abort);
    if (!result) {
        if (const auto text = ErrorTextFor(result.error(), body.has_value())) Record(*text);
        return;
    }
    Atomic::ScopedLock guard(*links.lock);
    // A stop that came while the answer arrived wins: the caller has been told the request is over.
    if (links.abort->load()) return;
    *links.responseBytes = std::move(result->body);
    links.done->store(true);
}

}  // namespace Network
