// One tracking-service request through the client (TourTrakRequest: the
// key text, the DES copy of the record, the hex body, the POST and the
// reply taken at its stated length) beside a bare libcurl POST of the same
// body to the same stand-in: what the client's own work costs over the
// exchange itself on 127.0.0.1.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstring>
#include <string>

#include "game/online/services/account_service.h"
#include "game/online/net_records.h"
#include "game/online/services/service_hosts.h"
#include "game/online/services/tourtrak_http.h"
#include "support/standin_service.h"

namespace {

constexpr const char *kCommand = "UpdateScorecard";

// The stand-in with a registered player whose tournament is known, so
// every post is answered 200 with the card kept.
struct Tracking {
  standin::Server server;
  HttpTourTrakClient client;
  bool ready = false;
  Tracking() {
    server.AddAccount("ann", "Secret");
    std::strncpy(gInetPassword, "secret", sizeof gInetPassword - 1);
    gTourTrakServiceHost = server.Host();
    uint32_t pars[18] = {};
    char reply[kServiceReplyBytes];
    ready = server.Port() != 0 && client.InitScorecard("ann", "Harrow", pars, 0, reply, sizeof reply) == 200;
  }
};

size_t Drop(char *, size_t one, size_t n, void *) { return one * n; }

void BM_TourTrakRequest(benchmark::State &state) {
  Tracking t;
  if (!t.ready) {
    state.SkipWithError("the stand-in did not register the player");
    return;
  }
  char reply[kServiceReplyBytes];
  for (auto _ : state) {
    size_t got = 0;
    if (t.client.TourTrakRequest(kCommand, t.client.Card().bytes, TourTrakCard::kBytes, reply, sizeof reply, &got) !=
        200) {
      state.SkipWithError("a request failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TourTrakRequest)->UseRealTime();

// The peer: the body the client sends, made once, posted by libcurl alone
// (a new handle each time, as the client's helper does).
void BM_TourTrakRequest_BareCurlPost(benchmark::State &state) {
  Tracking t;
  if (!t.ready) {
    state.SkipWithError("the stand-in did not register the player");
    return;
  }
  // The body of one request as the client makes it.
  char reply[kServiceReplyBytes];
  if (t.client.TourTrakRequest(kCommand, t.client.Card().bytes, TourTrakCard::kBytes, reply, sizeof reply, nullptr) !=
      200) {
    state.SkipWithError("the client's request failed");
    return;
  }
  const std::string body = t.server.Bodies().back();
  const std::string url = "http://" + t.server.Host() + standin::kTrackPath + kCommand;
  curl_slist *headers = curl_slist_append(nullptr, "Content-Type:");
  headers = curl_slist_append(headers, "Expect:");
  for (auto _ : state) {
    CURL *curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Drop);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    long status = 0;
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK || status != 200) {
      state.SkipWithError("a post failed");
      break;
    }
  }
  curl_slist_free_all(headers);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TourTrakRequest_BareCurlPost)->UseRealTime();

}  // namespace
