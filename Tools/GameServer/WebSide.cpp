#include "Tools/GameServer/WebSide.h"

#include "Tools/GameServer/ByteImage.h"

namespace olvex::gameserver {
namespace {

// One canned reply per path; the entry fields are texts, as the service sends them.
struct CannedReply {
  const char* path;
  const char* entry;             // the one object of the data array
  const char* message = "ok";  // the address query's answer is its message
};

// The review number equals the client's build number (9) and the version its version number (1):
// no review mode and no update prompt.
const CannedReply kReplies[] = {
    {web::kVersionCheckPath,
     R"({"review":"9","version":"1","prompt":"0","download":"https://127.0.0.1/olvex/download"})"},
    {web::kAddressQueryPath, R"({"address":"127.0.0.1"})", "127.0.0.1"},
    // The loopback world's first account; it logs in with any digest unless the program was given one.
    {web::kQuickStartPath, R"({"account":"player","password":"loopback"})"},
    {web::kLobbyRefreshPath, R"({"notice":"Welcome back"})"},
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> PairsOf(const std::string& target) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const size_t start = target.find('?');
  if (start == std::string::npos) return pairs;
  const std::string query = target.substr(start + 1);
  size_t at = 0;
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string item = query.substr(at, end - at);
    const size_t eq = item.find('=');
    if (!item.empty())
      pairs.emplace_back(PercentDecode(item.substr(0, eq)),
                         eq == std::string::npos ? "" : PercentDecode(item.substr(eq + 1)));
    at = end + 1;
  }
  return pairs;
}

// The query's pairs, decoded; a key without '=' maps to the empty text (the last of equal keys wins).
std::map<std::string, std::string> QueryOf(const std::string& target) {
  std::map<std::string, std::string> pairs;
  for (auto& [key, value] : PairsOf(target)) pairs[key] = value;
  return pairs;
}

std::string Quoted(const char* key, const std::string& value) {
  return std::string("\"") + key + "\":\"" + value + "\"";
}

WebAnswer LinkedLogin(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto code = query.find(web::kLinkCodeKey);
  const auto app = query.find(web::kLinkAppKey);
  if (code == query.end() || code->second != web::kIssuedCode || app == query.end() ||
      app->second != web::kLinkAppValue) {
    return WebAnswer{200, std::string("{\"") + web::kStatusKey + "\":" + std::to_string(web::kUnknownCodeStatus) +
                              "," + Quoted(web::kMessageKey, "The login code is not valid") + "}"};
  }
  return WebAnswer{200, std::string("{\"") + web::kStatusKey + "\":0," + Quoted(web::kMessageKey, "ok") + "," +
                            Quoted(web::kAccountKey, web::kLinkedAccount) + "," +
                            Quoted(web::kCredentialKey, web::kLinkedCredential) + "," +
                            Quoted(web::kProfileKey, web::kLinkedProfile) + "}"};
}

// The offers, the records and the web list's entries, field by field.
const char* const kOffers[][6] = {
    {"11", "card", "100", "Phone card", "10 credits", "a"},
    {"12", "card", "500", "Phone card", "50 credits", "b"},
    {"13", "goods", "2000", "Headphones", "", "c"},
};
const char* const kOfferFields[6] = {"id", "kind", "cost", "name", "note", "extra"};
const char* const kRecords[][6] = {
    {"901", "100", "Phone card", "2026-12-01", "sent", "0"},
    {"902", "500", "Phone card", "2026-12-05", "waiting", "1"},
    {"903", "2000", "Headphones", "2026-12-09", "sent", "0"},
};
const char* const kRecordFields[6] = {"id", "cost", "name", "time", "state", "flag"};
const char* const kWebListEntries[][5] = {
    {"n1", "Weekend match", "Saturday", "20:00", "Sign up in the lobby#Prizes for the first three##"
                                                  "[url=https://127.0.0.1/olvex/match]Rules[/url]"},
    {"n2", "New tables", "Monday", "", "Two more tables#for beginners"},
};
const char* const kWebListFields[5] = {"key", "first", "second", "third", "detail"};

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

template <size_t Rows, size_t Fields>
std::string Entries(const char* const (&rows)[Rows][Fields], const char* const (&fields)[Fields]) {
  std::string out = "[";
  for (size_t r = 0; r < Rows; ++r) {
    out += r == 0 ? "{" : ",{";
    for (size_t f = 0; f < Fields; ++f) out += (f == 0 ? "" : ",") + Quoted(fields[f], Escaped(rows[r][f]));
    out += "}";
  }
  return out + "]";
}

WebAnswer Coded(const char* key, int code, const std::string& message, const std::string& rest = "") {
  return WebAnswer{200, std::string("{\"") + key + "\":" + std::to_string(code) + "," +
                            Quoted(web::kMessageKey, message) + rest + "}"};
}

template <size_t Rows, size_t Fields>
WebAnswer ListAnswer(const char* key, const char* const (&rows)[Rows][Fields], const char* const (&fields)[Fields],
                     const char* listKey = web::kListKey) {
  return Coded(key, 0, "ok",
               std::string(",\"") + web::kCountKey + "\":" + std::to_string(Rows) + ",\"" + listKey +
                   "\":" + Entries(rows, fields));
}

WebAnswer Shop(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto value = [&](const char* key) {
    const auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
  };
  const std::string action = value(web::kShopActionKey);
  if (value(web::kShopSessionKey).empty()) return Coded(web::kCodeKey, 1, "Please log on again");
  if (action == web::kShopListAction) return ListAnswer(web::kCodeKey, kOffers, kOfferFields);
  if (action == web::kShopRecordsAction) return ListAnswer(web::kCodeKey, kRecords, kRecordFields);
  if (action == web::kShopOrderAction) {
    WebOrder order;
    if (!OrderOfTarget(target, &order)) return Coded(web::kCodeKey, web::kUnknownOfferCode, "The offer is not available");
    return Coded(web::kCodeKey, 0, "ok");
  }
  return Coded(web::kCodeKey, 1, "Unknown action");
}

WebAnswer WebList(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto kind = query.find(web::kWebListKindKey);
  if (kind == query.end() || kind->second != web::kWebListKindValue)
    return Coded(web::kStatusKey, web::kUnknownListStatus, "There is no such list");
  return ListAnswer(web::kStatusKey, kWebListEntries, kWebListFields);
}

std::string DecodedCp936(const std::string& bytes) {
  std::string utf8;
  return DecodeCp936(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), utf8) ? utf8 : std::string();
}

WebAnswer PropCheck(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto has = [&](const char* key) {
    const auto found = query.find(key);
    return found != query.end() && !found->second.empty();
  };
  const auto kind = query.find(web::kPropCheckKindKey);
  const bool offer = has(web::kPropCheckAccountKey) && has(web::kPropCheckSessionKey) && kind != query.end() &&
                     kind->second == web::kPropCheckKindValue;
  return WebAnswer{200, std::string("{\"") + web::kCodeKey + "\":" + (offer ? "1" : "0") + "}"};
}

// ---- The lobby's account panels.

std::string QueryValue(const std::map<std::string, std::string>& query, const char* key) {
  const auto found = query.find(key);
  return found == query.end() ? std::string() : found->second;
}

const char* const kRankingFields[2][3] = {{"rank", "name", "coins"}, {"rank", "name", "wins"}};
const char* const kWealthRanks[][3] = {
    {"1", "Ace", "900000"}, {"2", "Bamboo", "650000"}, {"3", "Circle", "400000"}, {"4", "Dragon", "120000"}};
const char* const kWinRanks[][3] = {{"1", "Circle", "310"}, {"2", "Ace", "288"}, {"3", "Wind", "150"}};

WebAnswer Ranking(const std::string& target) {
  const std::string kind = QueryValue(QueryOf(target), web::kRankingKindKey);
  if (kind == web::kRankingKinds[0]) return ListAnswer(web::kStatusKey, kWealthRanks, kRankingFields[0], web::kDataKey);
  if (kind == web::kRankingKinds[1]) return ListAnswer(web::kStatusKey, kWinRanks, kRankingFields[1], web::kDataKey);
  return Coded(web::kStatusKey, 3, "There is no such ranking");
}

const char* const kInfoTexts[5] = {"Three of a kind#beats a pair", "Tap a card to pick it#Drag it to play",
                                   "Loopback card rooms", "Write to us any time", "Tables close at midnight"};

WebAnswer InfoText(const std::string& target) {
  const std::string item = QueryValue(QueryOf(target), web::kInfoItemKey);
  for (size_t i = 0; i < 5; ++i) {
    if (item == web::kInfoItems[i])
      return Coded(web::kStatusKey, 0, "ok",
                   std::string(",\"") + web::kDataKey + "\":[{" + Quoted("content", kInfoTexts[i]) + "}]");
  }
  return Coded(web::kStatusKey, 3, "There is no such text");
}

const char* const kHistoryFields[4] = {"kind", "time", "text", "state"};
const char* const kHistoryItems[][4] = {{"1", "2026-12-01", "The table froze", "open"},
                                        {"2", "2026-12-02", "Fixed, thank you", "done"},
                                        {"3", "2026-12-03", "internal note", "hidden"}};
const char* const kTaskFields[8] = {"detail", "current", "target", "id", "reward", "title", "group", "state"};
const char* const kTasks[][8] = {{"Win three games", "3", "5", "t1", "500", "Winner", "daily", "open"},
                                 {"Play five games", "7", "5", "t2", "300", "Player", "daily", "open"},
                                 {"Sign in", "1", "1", "t3", "100", "Regular", "daily", "claimed"}};
const char* const kResultFields[3] = {"title", "value", "id"};
const char* const kResultEntries[][3] = {{"Weekend cup", "1,000", "r1"}, {"Night cup", "-", "r2"}};
const char* const kResultRowFields[4] = {"owner", "one", "two", "name"};
const char* const kOwnResultRows[][4] = {{"rival1", "1", "900", "Rival one"},
                                         {"player", "2", "750", "Player"},
                                         {"rival2", "3", "600", "Rival two"}};
const char* const kOtherResultRows[][4] = {{"rival1", "1", "300", "Rival one"}, {"rival2", "2", "200", "Rival two"}};

WebAnswer Results(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const std::string action = QueryValue(query, web::kResultsActionKey);
  if (action == web::kResultsListAction)
    return ListAnswer(web::kStatusKey, kResultEntries, kResultFields, web::kDataKey);
  if (action == web::kResultsEntryAction) {
    if (QueryValue(query, web::kResultsIdKey) == web::kResultsOwnEntry)
      return ListAnswer(web::kStatusKey, kOwnResultRows, kResultRowFields, web::kDataKey);
    return ListAnswer(web::kStatusKey, kOtherResultRows, kResultRowFields, web::kDataKey);
  }
  if (action == web::kResultsInfoAction) {
    std::string fields;
    for (int i = 1; i <= 11; ++i)
      fields += (i == 1 ? "" : ",") + Quoted(("f" + std::to_string(i)).c_str(), "v" + std::to_string(i));
    return Coded(web::kStatusKey, 0, "ok", std::string(",\"") + web::kDataKey + "\":[{" + fields + "}]");
  }
  return Coded(web::kStatusKey, 1, "Unknown action");
}

WebAnswer AccountService(const std::string& path, const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto value = [&](const char* key) { return QueryValue(query, key); };
  if (path == web::kFeedbackPath) return Coded(web::kStatusKey, 0, "Thank you, we will answer soon");
  if (path == web::kFeedbackHistoryPath)
    return ListAnswer(web::kStatusKey, kHistoryItems, kHistoryFields, web::kDataKey);
  if (path == web::kFormPath) return Coded(web::kStatusKey, 0, "Your form was received");
  if (value(web::kAccountFieldKey).empty()) return Coded(web::kStatusKey, 1, "Please log on again");
  if (path == web::kTasksPath) return ListAnswer(web::kStatusKey, kTasks, kTaskFields, web::kDataKey);
  if (path == web::kTaskClaimPath) {
    const std::string task = value(web::kTaskKey);
    if (task == "t1" || task == "t2") return Coded(web::kStatusKey, 0, "Reward claimed");
    return Coded(web::kStatusKey, 2, "This task cannot be claimed");
  }
  if (path == web::kPhonePath) {
    const std::string data = std::string(",\"") + web::kDataKey + "\":";
    if (!value(web::kPhoneCodeKey).empty()) {
      if (value(web::kPhoneCodeKey) == web::kPhoneCode &&
          value(web::kPhoneRequestKey) == std::to_string(web::kPhoneRequestId))
        return Coded(web::kStatusKey, 0, "Your phone is bound", data + std::to_string(web::kPhoneRequestId + 1));
      return Coded(web::kStatusKey, 4, "The code is wrong");
    }
    if (value(web::kPhoneKey).empty()) return Coded(web::kStatusKey, 4, "No phone number");
    return Coded(web::kStatusKey, 0, "A code is on its way", data + std::to_string(web::kPhoneRequestId));
  }
  if (value(web::kPhoneCodeKey) == web::kRedeemCode) return Coded(web::kStatusKey, 0, "Code redeemed");
  return Coded(web::kStatusKey, 5, "This code is not valid");
}

}  // namespace

std::vector<std::pair<std::string, std::string>> QueryPairs(const std::string& target) { return PairsOf(target); }

bool FeedbackOfTarget(const std::string& target, WebFeedback* feedback) {
  if (target.substr(0, target.find('?')) != web::kFeedbackPath) return false;
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto value = [&](const char* key) { return QueryValue(query, key); };
  *feedback = WebFeedback{value(web::kFeedbackUserKey), value(web::kFeedbackMessageKey),
                          value(web::kFeedbackCategoryKey), DecodedCp936(value(web::kFeedbackContactKey)),
                          value(web::kFeedbackCredentialKey)};
  return true;
}

bool OrderOfTarget(const std::string& target, WebOrder* order) {
  if (target.substr(0, target.find('?')) != web::kShopPath) return false;
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto value = [&](const char* key) {
    const auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
  };
  if (value(web::kShopActionKey) != web::kShopOrderAction || value(web::kShopSessionKey).empty()) return false;
  bool known = false;
  for (const auto& offer : kOffers) known = known || value(web::kShopOfferKey) == offer[0];
  if (!known) return false;
  *order = WebOrder{value(web::kShopAccountKey),          value(web::kShopOfferKey),
                    DecodedCp936(value(web::kShopTitleKey)), DecodedCp936(value(web::kShopSourceKey)),
                    value(web::kShopContactKey),          value(web::kShopSessionKey)};
  return true;
}

WebAnswer AnswerWebTarget(const std::string& target) {
  const std::string path = target.substr(0, target.find('?'));
  if (path == web::kLinkedLoginPath) return LinkedLogin(target);
  if (path == web::kShopPath) return Shop(target);
  if (path == web::kWebListPath) return WebList(target);
  if (path == web::kPropCheckPath) return PropCheck(target);
  if (path == web::kRankingPath) return Ranking(target);
  if (path == web::kInfoTextPath) return InfoText(target);
  if (path == web::kResultsPath) return Results(target);
  for (const char* service : {web::kFeedbackPath, web::kFeedbackHistoryPath, web::kTasksPath, web::kTaskClaimPath,
                              web::kPhonePath, web::kRedeemPath, web::kFormPath}) {
    if (path == service) return AccountService(path, target);
  }
  for (const CannedReply& reply : kReplies) {
    if (path == reply.path) {
      return WebAnswer{200, std::string("{\"") + web::kStatusKey + "\":0,\"" + web::kMessageKey + "\":\"" +
                                reply.message + "\",\"" + web::kDataKey + "\":[" + reply.entry + "]}"};
    }
  }
  return WebAnswer{404, std::string("{\"") + web::kStatusKey + "\":1,\"" + web::kMessageKey +
                            "\":\"The web service has no such path\"}"};
}

LoopbackWebSide::LoopbackWebSide() {
  server_.SetHandler([this](const WebFixtureRequest& request) {
    WebAnswer answer = AnswerWebTarget(request.target);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto failure = failures_.find(request.target.substr(0, request.target.find('?')));
      if (failure != failures_.end()) answer = failure->second;
    }
    WebFixtureResponse response;
    response.status = answer.httpStatus;
    response.reason = answer.httpStatus == 200 ? "OK" : answer.httpStatus == 404 ? "Not Found" : "Failed";
    response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    response.pieces = {answer.body};
    return response;
  });
}

bool LoopbackWebSide::Start(uint16_t port, std::string* error) {
  if (server_.Start(port)) return true;
  if (error != nullptr) *error = "the web side could not listen on 127.0.0.1 port " + std::to_string(port);
  return false;
}

void LoopbackWebSide::Stop() { server_.Stop(); }

uint16_t LoopbackWebSide::Port() const { return static_cast<uint16_t>(server_.Port()); }

const std::string& LoopbackWebSide::AuthorityPem() const { return server_.CertificateAuthorityPem(); }

void LoopbackWebSide::SetFailure(const std::string& path, const WebAnswer& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_[path] = answer;
}

void LoopbackWebSide::ClearFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.clear();
}

std::vector<WebOrder> LoopbackWebSide::Orders() {
  std::vector<WebOrder> orders;
  WebOrder order;
  for (const std::string& target : Targets())
    if (OrderOfTarget(target, &order)) orders.push_back(order);
  return orders;
}

std::vector<WebFeedback> LoopbackWebSide::Feedbacks() {
  std::vector<WebFeedback> feedbacks;
  WebFeedback feedback;
  for (const std::string& target : Targets())
    if (FeedbackOfTarget(target, &feedback)) feedbacks.push_back(feedback);
  return feedbacks;
}

std::vector<std::string> LoopbackWebSide::Targets() {
  std::vector<std::string> targets;
  for (const WebFixtureRequest& request : server_.Requests()) targets.push_back(request.target);
  return targets;
}

}  // namespace olvex::gameserver
