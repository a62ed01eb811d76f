#include "diagnostics/analytics/google_analytics_dispatcher.h"

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include "vnbase/network/connection_error.h"
#include "vnbase/network/http.h"
#include "vnbase/util/text_codes.h"

namespace Analytics {
namespace {

constexpr const char* kCategoryKey = "ec";
constexpr const char* kActionKey = "ea";
constexpr const char* kLabelKey = "el";
constexpr const char* kValueKey = "ev";

// Nested events below the hit's own that still add their fields.
constexpr int kMaxNestingDepth = 2;

String Encode(const String& text) {
    return Util::UrlEncode(text, String("%20"));
}

void AppendField(String& hit, const char* key, const String& encodedText) {
    hit += String::Format("&{}=", key);
    hit += encodedText;
}

// Half away from zero in single precision, then toward zero to 32 bits. A value that no 32-bit number holds
// would make that conversion undefined: it saturates, and NaN counts as 0.
int32_t RoundedEventValue(float value) {
    if (std::isnan(value)) return 0;
    const float shifted = value >= 0.0f ? value + 0.5f : value - 0.5f;
    constexpr float kBound = 2147483648.0f;  // 2^31, exact in single precision
    if (shifted >= kBound) return std::numeric_limits<int32_t>::max();
    if (shifted <= -kBound) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(shifted);
}

HttpFactory RealClients() {
    return [] { return std::make_shared<Network::Http>(); };
}

}  // namespace

GoogleAnalyticsDispatcher::GoogleAnalyticsDispatcher(DispatcherIdentity identity, String collectionUrl,
                                                     HttpFactory makeHttp)
    : identity(std::move(identity)),
      collectionUrl(std::move(collectionUrl)),
      makeHttp(makeHttp ? std::move(makeHttp) : RealClients()) {}

GoogleAnalyticsDispatcher::~GoogleAnalyticsDispatcher() = default;

bool GoogleAnalyticsDispatcher::IsUsableEndpoint(const String& url) {
    return url.StartsWith(String("https://"), /*caseSensitive=*/false) && url.Length() > 8;
}

bool GoogleAnalyticsDispatcher::Dispatch(const v1::Event& event) {
    if (!event.IsValid()) return false;
    for (const String* text : {&identity.trackingId, &identity.clientId, &identity.userId, &identity.appName,
                               &identity.appVersion}) {
        if (text->IsEmpty()) return false;
    }
    if (!IsUsableEndpoint(collectionUrl)) return false;
    if (event.formatVersion != 1) return false;

    String hit("");
    switch (event.hitType) {
        case v1::HitType::Event:
            AppendCommonParameters(hit);
            AppendCustomDimensions(hit, event);
            hit += "&t=event";
            AppendEventFields(hit, event, 0);
            break;
        case v1::HitType::ScreenView:
            AppendCommonParameters(hit);
            AppendCustomDimensions(hit, event);
            hit += "&t=screenview";
            // Encoded like every other field: a raw "&" or "=" in the screen name would add or override
            // fields of the hit.
            if (const auto* screen = std::get_if<String>(&event.value))
                AppendField(hit, "cd", Encode(*screen));
            break;
    }
    if (hit.IsEmpty()) return false;  // a hit type outside the enumeration
    hit = hit.Replace(String(" "), String("%20"));

    try {
        GetIdleHttp()->Post(collectionUrl, hit, kPostTimeoutMs);
    } catch (const Network::Exception::ConnectionError&) {
        return false;
    }
    return true;
}

void GoogleAnalyticsDispatcher::AppendCommonParameters(String& hit) const {
    hit += String("v=%1").Arg(1);
    AppendField(hit, "tid", Encode(identity.trackingId));
    AppendField(hit, "cid", Encode(identity.clientId));
    AppendField(hit, "uid", Encode(identity.userId));
    AppendField(hit, "an", Encode(identity.appName));
    AppendField(hit, "av", Encode(identity.appVersion));
    AppendField(hit, "aip", Encode(String("1")));  // the service is asked to anonymise the sender's address
}

void GoogleAnalyticsDispatcher::AppendCustomDimensions(String& hit, const v1::Event& event) const {
    // Dimension 1 always carries the user identifier, whatever the event stored there.
    hit += String::Format("&cd{}=", 1);
    hit += Encode(identity.userId);
    for (const auto& [index, text] : event.customDimensions) {
        if (index < 2 || index > 20) continue;
        hit += String::Format("&cd{}=", index);
        hit += Encode(text);
    }
}

void GoogleAnalyticsDispatcher::AppendEventFields(String& hit, const v1::Event& event, int depth) const {
    AppendField(hit, kCategoryKey, Encode(event.category));
    AppendField(hit, kActionKey, Encode(event.action));
    if (event.label) AppendField(hit, kLabelKey, Encode(*event.label));
    std::visit(
        [&](const auto& value) {
            using Kind = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Kind, int32_t>) {
                AppendField(hit, kValueKey, String::FromInt(value));
            } else if constexpr (std::is_same_v<Kind, uint32_t>) {
                AppendField(hit, kValueKey, String::FromUInt(value));
            } else if constexpr (std::is_same_v<Kind, float>) {
                AppendField(hit, kValueKey, String::FromInt(RoundedEventValue(value)));
            } else if constexpr (std::is_same_v<Kind, String>) {
                AppendField(hit, kLabelKey, Encode(value));
            } else if constexpr (std::is_same_v<Kind, bool>) {
                AppendField(hit, kValueKey, String(value ? "1" : "0"));
            } else {
                static_assert(std::is_same_v<Kind, std::shared_ptr<v1::Event>>);
                // Validity has ruled out an empty slot.
                if (depth < kMaxNestingDepth && value) AppendEventFields(hit, *value, depth + 1);
            }
        },
        event.value);
}

std::shared_ptr<Network::Http> GoogleAnalyticsDispatcher::GetIdleHttp() {
    for (const auto& http : httpPool) {
        if (http->IsDone()) return http;
    }
    // A new client is not done until it has run a request, so it is not taken again before then.
    return httpPool.emplace_back(makeHttp());
}

}  // namespace Analytics
