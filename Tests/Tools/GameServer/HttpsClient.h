// A verifying HTTPS client for the web side's tests (libcurl).
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>

namespace olvex::gameserver::test {

struct Reply {
  long status = 0;
  std::string body;
  std::string contentType;
  CURLcode result = CURLE_OK;
};

inline size_t Append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One GET with certificate verification on, trusting only `authority`.
// `header`, when not empty, is sent as one more request header line, as given.
inline Reply Get(const std::string& host, uint16_t port, const std::string& target, const std::string& authority,
                 const std::string& header = std::string()) {
  Reply reply;
  CURL* curl = curl_easy_init();
  const std::string url = "https://" + host + ":" + std::to_string(port) + target;
  curl_blob blob{const_cast<char*>(authority.data()), authority.size(), CURL_BLOB_COPY};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_slist* headers = header.empty() ? nullptr : curl_slist_append(nullptr, header.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  reply.result = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  char* type = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) reply.contentType = type;
  curl_easy_cleanup(curl);
  return reply;
}

}  // namespace olvex::gameserver::test
