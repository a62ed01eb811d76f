/*
 * Runs one HTTP exchange through a libcurl that is opened at run time, and turns its outcome into
 * a response or a classified error. Run checks the request, builds the header list and handles,
 * then drives libcurl's multi interface in a loop that also watches the abort flag. During that
 * loop libcurl calls back with header lines and body bytes, which fill one Exchange on Run's
 * stack; a callback ends the transfer by recording a failure there and returning 0. After the
 * loop, Classify weighs that record before libcurl's own code. The function table and the global
 * initialisation are shared by the whole process and set up once.
 */
#include "platform/http/transfer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <new>
#include <type_traits>

#include <curl/curl.h>

#include "platform/kernel/loaded_library.h"

namespace Platform::Http {
namespace {

// How long one wait for socket activity may last before the abort flag is looked at again.
constexpr int kAbortCheckMs = 50;

// libcurl and the thirty libraries it needs are loaded on the first transfer, not with the module: a host
// that never goes online (a command-line render, say) does not pay for loading and relocating them.
struct CurlApi {
    // True only when each function below was found; until then the pointers may be null and must
    // not be called.
    bool loaded = false;
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// Returns a table with loaded still false when the library does not open or lacks a function, so
// the caller has one flag to test.
CurlApi LoadCurl() noexcept {
    CurlApi api;
    // Never closed: handles and libcurl's global state live until the process ends.
    const auto library = Platform::LoadedLibrary::Open(VN_CURL_SONAME);
    if (!library.IsOpen()) return api;
    bool all = true;
    // Find stands to the left of &&, so a lookup still runs after an earlier one has failed. A
    // failed lookup makes the result false for good.
    const auto find = [&](auto& function, const char* name) { all = library.Find(function, name) && all; };
    find(api.global_init, "curl_global_init");
    find(api.easy_init, "curl_easy_init");
    find(api.easy_cleanup, "curl_easy_cleanup");
    find(api.easy_setopt, "curl_easy_setopt");
    find(api.easy_getinfo, "curl_easy_getinfo");
    find(api.easy_strerror, "curl_easy_strerror");
    find(api.multi_init, "curl_multi_init");
    find(api.multi_cleanup, "curl_multi_cleanup");
    find(api.multi_add_handle, "curl_multi_add_handle");
    find(api.multi_remove_handle, "curl_multi_remove_handle");
    find(api.multi_perform, "curl_multi_perform");
    find(api.multi_poll, "curl_multi_poll");
    find(api.multi_info_read, "curl_multi_info_read");
    find(api.slist_append, "curl_slist_append");
    find(api.slist_free_all, "curl_slist_free_all");
    api.loaded = all;
    return api;
}

// Only called once InitialiseOnce has succeeded, which needs every function.
const CurlApi& Curl() noexcept {
    // A function-local static: the first caller loads the library, and threads arriving meanwhile
    // wait for the finished table.
    static const CurlApi api = LoadCurl();
    return api;
}

// unique_ptr does not call its deleter for a null pointer, so a handle that was never created
// needs no check here.
struct EasyDeleter {
    void operator()(CURL* easy) const noexcept { Curl().easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const noexcept { Curl().multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const noexcept { Curl().slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// What the libcurl callbacks see of one exchange.
struct Exchange {
    // A reference, so the caller's request must outlive the exchange.
    const Request& request;
    // Lets the header callback ask libcurl for the status; owned by Run.
    CURL* easy = nullptr;
    std::vector<std::uint8_t> body{};
    int status = 0;
    // Empty when the head has no length, when the length does not parse, or when chunked framing
    // overrides it.
    std::optional<std::uint64_t> contentLength{};
    bool chunked = false;
    // Set at the end of the final head, not of an interim 1xx one. Classify uses it to tell a
    // missing answer from a broken body.
    bool headDone = false;
    std::optional<Failure> stoppedBy{};  // set by a callback that ended the transfer
};

// The order matters: global_init may be a null pointer unless loaded is true. The result is kept,
// so a failed first attempt makes later calls fail too, without a new try.
bool InitialiseOnce() noexcept {
    // libcurl 7.88 initialises thread-safely, but only once is needed; it is never cleaned up.
    static const bool ok = Curl().loaded && Curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// are needed since tolower is undefined for negative char values.
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Line ends are cut only at the back, where libcurl leaves them on a header line. A bare CR LF
// becomes empty, which is how OnHeaderLine recognises the end of a head.
std::string_view TrimSpace(std::string_view text) noexcept {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The whole text must be one decimal number: "10" gives 10, while "10, 10", "-1", an empty text
// and a value beyond 64 bits give nothing, and the answer then counts as having no length.
std::optional<std::uint64_t> ParseLength(std::string_view text) noexcept {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Checks the head once it is complete: status, announced length, size cap.
std::optional<Failure> CheckHead(Exchange& exchange) noexcept {
    // Checked first, so an error page is reported by its status whatever its length says.
    if (exchange.status < 200 || exchange.status > 299) return Failure::Status;
    if (exchange.chunked) exchange.contentLength.reset();  // chunked framing overrides a Content-Length
    if (!exchange.contentLength) {
        // Reached by a chunked answer as well: its length was just cleared, so it fails here when
        // a length is required.
        if (exchange.request.requireContentLength) return Failure::NoLength;
        return std::nullopt;
    }
    // The cap is tested before the reserve, so a server's number cannot size the allocation:
    // 4000000000 announced against a cap of 1000 is refused with nothing allocated.
    if (*exchange.contentLength > exchange.request.maxBodyBytes) return Failure::TooLarge;
    try {
        exchange.body.reserve(static_cast<std::size_t>(*exchange.contentLength));
    } catch (const std::bad_alloc&) {
        return Failure::TooLarge;
    }
    return std::nullopt;
}

// libcurl calls this once per header line, including the status line and the blank line that ends
// a head. Returning anything but the byte count stops the transfer with a write error. It is
// noexcept because an exception must not pass through libcurl's C code.
std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);

    if (line.starts_with("HTTP/")) {  // a new head: an interim 1xx answer may come before the final one
        exchange.contentLength.reset();
        exchange.chunked = false;
        return bytes;
    }
    if (TrimSpace(line).empty()) {
        // CURLINFO_RESPONSE_CODE writes through a pointer to long, so an int must not be passed
        // here.
        long status = 0;
        Curl().easy_getinfo(exchange.easy, CURLINFO_RESPONSE_CODE, &status);
        exchange.status = static_cast<int>(status);
        // An interim answer ends here without setting headDone; the next status line clears what
        // its headers left behind.
        if (status >= 100 && status < 200) return bytes;
        exchange.headDone = true;
        exchange.stoppedBy = CheckHead(exchange);
        return exchange.stoppedBy ? 0 : bytes;
    }
    const auto colon = line.find(':');
    // Not a "Name: value" line, so it is passed over rather than treated as an error.
    if (colon == std::string_view::npos) return bytes;
    const std::string_view name = TrimSpace(line.substr(0, colon));
    const std::string_view value = TrimSpace(line.substr(colon + 1));
    if (EqualsNoCase(name, "Content-Length")) {
        // A repeated header replaces the earlier value, and one that does not parse clears it.
        exchange.contentLength = ParseLength(value);
    } else if (EqualsNoCase(name, "Transfer-Encoding")) {
        exchange.chunked = value.find("chunked") != std::string_view::npos;
    }
    return bytes;
}

// Receives the body with any chunk framing already removed, in pieces of arbitrary size. As in
// OnHeaderLine, returning 0 for a piece that holds bytes stops the transfer, and stoppedBy keeps
// the reason.
std::size_t OnBodyBytes(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    // libcurl hands over at most CURL_MAX_WRITE_SIZE per call, so the sum cannot overflow.
    if (exchange.body.size() + bytes > exchange.request.maxBodyBytes) {
        exchange.stoppedBy = Failure::TooLarge;
        return 0;
    }
    try {
        exchange.body.insert(exchange.body.end(), data, data + bytes);
    } catch (const std::bad_alloc&) {
        exchange.stoppedBy = Failure::TooLarge;
        return 0;
    }
    return bytes;
}

// A stop by a callback reaches this point as a mere write error. Without the first test a 404,
// whose head is complete, would fall to the default case and be called Truncated.
Failure Classify(CURLcode code, const Exchange& exchange) noexcept {
    if (exchange.stoppedBy) return *exchange.stoppedBy;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return Failure::TimedOut;
        case CURLE_URL_MALFORMAT:
        case CURLE_BAD_FUNCTION_ARGUMENT:
        case CURLE_NOT_BUILT_IN:
            return Failure::InvalidRequest;
        // Certificate and handshake errors belong to this group: without a finished TLS handshake
        // no request has gone out.
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED:
            return Failure::Connect;
        default:
            // Anything else broke the exchange (an answer that is no HTTP/1.x comes back as an unsupported
            // protocol): before the head it was never answered, after it the body is incomplete.
            return exchange.headDone ? Failure::Truncated : Failure::NoResponse;
    }
}

// Sets every option; false when libcurl refuses one.
bool Configure(CURL* easy, const Request& request, curl_slist* headers, Exchange& exchange, char* errorText) {
    const std::string agent(kUserAgent);
    bool ok = true;
    // easy_setopt is variadic, so the argument's type must be exactly what the option expects:
    // hence 1L, the casts to long and curl_off_t. After the first refusal the remaining options
    // are skipped.
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && Curl().easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_ERRORBUFFER, errorText);
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_USERAGENT, agent.c_str());  // libcurl copies strings
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_NOSIGNAL, 1L);  // required when several threads use libcurl
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    set(CURLOPT_HEADERDATA, &exchange);
    set(CURLOPT_WRITEFUNCTION, &OnBodyBytes);
    set(CURLOPT_WRITEDATA, &exchange);
    // Zero means "no limit" to libcurl, so a timeout of 0 ms or less is raised to 1 ms.
    if (request.timeout)
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, request.timeout->count())));
    // Unlike other strings, the POST bytes are not copied by libcurl; they stay in the caller's
    // request, which outlives the transfer. The explicit size lets the body hold zero bytes.
    if (request.formBody) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDS, request.formBody->data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.formBody->size()));
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    return ok;
}

// Each early return relies on the unique_ptr owners to free what exists so far. Once the easy
// handle is attached to the multi handle, it must be removed again before the function leaves.
std::expected<Response, Error> Run(const Request& request, const std::atomic<bool>& abort) {
    const auto fail = [](Failure failure, int status = 0, std::string detail = {}) {
        return std::unexpected(Error{failure, status, std::move(detail)});
    };
    if (abort.load()) return fail(Failure::Aborted);
    if (!InitialiseOnce()) return fail(Failure::Setup, 0, "libcurl could not be loaded or initialised");

    // libcurl would guess a scheme for a URL without one, and would speak others; only these two count.
    const std::string_view url = request.url;
    if (!(url.size() > 7 && EqualsNoCase(url.substr(0, 7), "http://")) &&
        !(url.size() > 8 && EqualsNoCase(url.substr(0, 8), "https://")))
        return fail(Failure::InvalidRequest, 0, "not an http or https URL");

    // Declared before the handles and so freed after them: libcurl keeps a pointer to this list
    // and does not copy it.
    HeaderList headers;
    const auto append = [&headers](const char* line) {
        curl_slist* const list = Curl().slist_append(headers.get(), line);
        if (list == nullptr) return false;
        // slist_append returns the head of the list, usually the pointer already held. Releasing
        // first keeps reset from freeing that same list. When appending fails, the old list is
        // untouched and still owned.
        headers.release();
        headers.reset(list);
        return true;
    };
    // A line such as "X-A: 1\r\nX-B: 2" would go out as two headers, so it is refused before any
    // handle exists.
    for (const std::string& line : request.headerLines) {
        if (line.find_first_of("\r\n") != std::string::npos)
            return fail(Failure::InvalidRequest, 0, "line break in a header line");
        if (!append(line.c_str())) return fail(Failure::Setup);
    }
    if (request.formBody) {
        // "Expect:" stops libcurl from waiting for a 100 Continue that an old server never sends.
        if (!append(std::string(kFormContentType).c_str()) || !append("Expect:")) return fail(Failure::Setup);
    }

    const EasyHandle easy(Curl().easy_init());
    const MultiHandle multi(Curl().multi_init());
    if (!easy || !multi) return fail(Failure::Setup, 0, "curl handle");
    // libcurl gets this object's address for both callbacks, so it must stay in place until the
    // easy handle is removed.
    Exchange exchange{.request = request, .easy = easy.get()};
    char errorText[CURL_ERROR_SIZE] = {};
    if (!Configure(easy.get(), request, headers.get(), exchange, errorText))
        return fail(Failure::Setup, 0, "curl option");
    if (Curl().multi_add_handle(multi.get(), easy.get()) != CURLM_OK)
        return fail(Failure::Setup, 0, "curl multi");

    // The multi interface lets this loop wake at short intervals, so a set abort flag ends the exchange at
    // once even while a server says nothing.
    std::optional<CURLcode> result;
    while (!result) {
        int running = 0;
        if (Curl().multi_perform(multi.get(), &running) != CURLM_OK) break;
        int queued = 0;
        while (const CURLMsg* message = Curl().multi_info_read(multi.get(), &queued)) {
            // One easy handle is attached, so at most one message carries a result; the queue is
            // still read to its end.
            if (message->msg == CURLMSG_DONE) result = message->data.result;
        }
        // Tested before the abort flag, so an exchange that has just finished keeps its result
        // even if the flag is set at the same moment.
        if (result || running == 0) break;
        if (abort.load()) {
            Curl().multi_remove_handle(multi.get(), easy.get());
            return fail(Failure::Aborted);
        }
        // Returns early on socket activity, otherwise after kAbortCheckMs; that wait bounds how
        // late a set flag is noticed here.
        if (Curl().multi_poll(multi.get(), nullptr, 0, kAbortCheckMs, nullptr) != CURLM_OK) break;
    }
    Curl().multi_remove_handle(multi.get(), easy.get());

    // No result means that a multi call failed or that the transfer ended without a final message.
    if (!result) return fail(Failure::Setup, exchange.status, "curl multi loop");
    if (*result != CURLE_OK || exchange.stoppedBy) {
        const Failure failure = Classify(*result, exchange);
        // errorText stays empty when libcurl has no specific message; the general text for the
        // code is used then.
        return fail(failure, exchange.status,
                    errorText[0] != '\0' ? errorText : Curl().easy_strerror(*result));
    }
    if (!exchange.headDone) return fail(Failure::NoResponse, exchange.status);
    // Chunked and length-less bodies have no number to compare with and count as complete when
    // libcurl reports success.
    if (exchange.contentLength && exchange.body.size() != *exchange.contentLength)
        return fail(Failure::Truncated, exchange.status, "body shorter than Content-Length");
    return Response{exchange.status, std::move(exchange.body)};
}

}  // namespace

// Turns memory exhaustion in Run into an ordinary error. Because of noexcept, any other exception
// leaving Run would end the program, so code added there must not let one out.
std::expected<Response, Error> Perform(const Request& request, const std::atomic<bool>& abort) noexcept {
    try {
        return Run(request, abort);
    } catch (const std::bad_alloc&) {
        return std::unexpected(Error{Failure::Setup, 0, "out of memory"});
    }
}

// The switch has no default, so a compiler can warn when a new Failure has no name here; the last
// return serves values outside the enumeration.
std::string_view ToString(Failure failure) noexcept {
    switch (failure) {
        case Failure::Setup:
            return "setup";
        case Failure::InvalidRequest:
            return "invalid request";
        case Failure::Connect:
            return "connect";
        case Failure::NoResponse:
            return "no response";
        case Failure::Status:
            return "status";
        case Failure::NoLength:
            return "no length";
        case Failure::TooLarge:
            return "too large";
        case Failure::Truncated:
            return "truncated";
        case Failure::TimedOut:
            return "timed out";
        case Failure::Aborted:
            return "aborted";
    }
    return "unknown";
}

}  // namespace Platform::Http
