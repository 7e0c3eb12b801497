/*
 * Answers the requests of the loopback web service with JSON built from constant tables and, where
 * one is given, from a WebLedger of accounts, card owners and claimed tasks. The handler set in
 * LoopbackWebSide passes a request to AnswerWebRequest, which settles receipts itself and hands
 * the rest to AnswerWebTarget, where the path picks the function that reads the query. Refusals
 * travel in the body's code member under HTTP 200; an unknown path gets 404. Orders, receipts and
 * feedback are not stored but parsed again from the server's request log. ledgerMutex_ guards the
 * ledger, mutex_ the failures and delays.
 */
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

// Takes both letter cases, so IsDigest has to refuse capitals itself; -1 marks any other
// character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass, and decoded characters are not looked at again: "%2541" gives "%41", not "A". A '%'
// without two hex digits after it stays as it is, so malformed text never fails. '+' means a space
// here, and a real plus must come as "%2B".
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The bound lets an escape end the text: in "%41" i is 0 and 0 + 2 < 3 holds, while in "%4" it
    // fails before text[i + 2] is read.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// Splits first and decodes afterwards, so "%26" and "%3D" inside a value cannot cut it. Order and
// repeated keys are kept, which QueryOf's map loses. Without a '?' there are no pairs.
std::vector<std::pair<std::string, std::string>> PairsOf(const std::string& target) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const size_t start = target.find('?');
  if (start == std::string::npos) return pairs;
  const std::string query = target.substr(start + 1);
  size_t at = 0;
  // The test is <= because at may equal the size after a trailing '&': "a=1&" has size 4, the
  // second turn starts at 4, finds an empty item and skips it. The last item has end at the size,
  // so at becomes size + 1 and the loop stops.
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string item = query.substr(at, end - at);
    // The first '=' separates; later ones belong to the value, so "a=b=c" gives the value "b=c"
    // and the '=' padding of a base64 text survives.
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

// Key and value go in as they stand. A text that may hold a quote or a backslash must go through
// Escaped first; text from a request reaches a reply only after it matched a constant of the
// tables or keys.
std::string Quoted(const char* key, const std::string& value) {
  return std::string("\"") + key + "\":\"" + value + "\"";
}

// Both the code and the app value must match exactly. A wrong or absent app value gets the same
// answer as a wrong code, so a caller cannot tell from the reply which of the two was refused.
WebAnswer LinkedLogin(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto code = query.find(web::kLinkCodeKey);
  const auto app = query.find(web::kLinkAppKey);
  // The end() tests come before the reads through the iterators, and || stops at the first that
  // holds; in another order a missing key would be dereferenced.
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

// The offers, the records and the web list's entries, field by field. A thing has one price
// wherever it is listed (the shop's exchange goods below too), both paid from the balance.
const char* const kOffers[][6] = {
    {"11", "card", "100", "Phone card", "10 credits", "a"},
    {"12", "card", "500", "Big phone card", "50 credits", "b"},
    {"13", "goods", "2000", "Headphones", "", "c"},
};
// Names go with cells by position: Entries sends column f of a row under name f. The two widths
// must agree or the template does not compile, but a row written with too few cells does compile
// and leaves null pointers, which std::string cannot take.
const char* const kOfferFields[6] = {"id", "kind", "cost", "name", "note", "extra"};
const char* const kRecords[][6] = {
    {"901", "100", "Phone card", "2026-12-01", "sent", "0"},
    {"902", "500", "Big phone card", "2026-12-05", "waiting", "1"},
    {"903", "2000", "Headphones", "2026-12-09", "sent", "0"},
};
const char* const kRecordFields[6] = {"id", "cost", "name", "time", "state", "flag"};
const char* const kWebListEntries[][5] = {
    {"n1", "Weekend match", "Saturday", "20:00", "Sign up in the lobby#Prizes for the first three##"
                                                  "[url=https://127.0.0.1/olvex/match]Rules[/url]"},
    {"n2", "New tables", "Monday", "", "Two more tables#for beginners"},
};
const char* const kWebListFields[5] = {"key", "first", "second", "third", "detail"};

// Puts a backslash before a quote and before a backslash. Control characters pass unchanged, so a
// table text must not contain a line break, which JSON does not allow inside a string.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Cell is left open so that the same code serves the constant tables of const char* and the
// std::string rows that TaskList fills in. Numbers are sent as quoted text too: a cell 900000
// under "coins" becomes "coins":"900000".
template <class Cell, size_t Rows, size_t Fields>
std::string Entries(Cell (&rows)[Rows][Fields], const char* const (&fields)[Fields]) {
  std::string out = "[";
  for (size_t r = 0; r < Rows; ++r) {
    out += r == 0 ? "{" : ",{";
    for (size_t f = 0; f < Fields; ++f) out += (f == 0 ? "" : ",") + Quoted(fields[f], Escaped(rows[r][f]));
    out += "}";
  }
  return out + "]";
}

// The common reply: a code under the given key, then the message, then rest. Since rest is
// appended directly behind the message, it must be empty or begin with a comma; otherwise the
// object is no valid JSON.
WebAnswer Coded(const char* key, int code, const std::string& message, const std::string& rest = "") {
  return WebAnswer{200, std::string("{\"") + key + "\":" + std::to_string(code) + "," +
                            Quoted(web::kMessageKey, message) + rest + "}"};
}

// The count comes from the array's size, so a row added to a table is counted without further
// change. The services disagree on the names of the code member and of the list, hence both are
// parameters; DataAnswer is the variant for the recharge, exchange and record paths.
template <class Cell, size_t Rows, size_t Fields>
WebAnswer ListAnswer(const char* key, Cell (&rows)[Rows][Fields], const char* const (&fields)[Fields],
                     const char* listKey = web::kListKey) {
  return Coded(key, 0, "ok",
               std::string(",\"") + web::kCountKey + "\":" + std::to_string(Rows) + ",\"" + listKey +
                   "\":" + Entries(rows, fields));
}

// The session is tested before the action, so a request lacking both is told to log on again. A
// missing key and an empty value are treated alike.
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
    // Path, action and session are settled by now, so only an unlisted offer id can still fail
    // here. OrderOfTarget is also what Orders() applies to the request log: both judge an order by
    // one rule. The filled-in order itself is not used here.
    if (!OrderOfTarget(target, &order)) return Coded(web::kCodeKey, web::kUnknownOfferCode, "The offer is not available");
    return Coded(web::kCodeKey, 0, "ok");
  }
  return Coded(web::kCodeKey, 1, "Unknown action");
}

// The kind must be present and equal to the one value known; there is a single list.
WebAnswer WebList(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto kind = query.find(web::kWebListKindKey);
  if (kind == query.end() || kind->second != web::kWebListKindValue)
    return Coded(web::kStatusKey, web::kUnknownListStatus, "There is no such list");
  return ListAnswer(web::kStatusKey, kWebListEntries, kWebListFields);
}

// A text that fails to decode becomes empty, and whatever was decoded before the failure is
// dropped. Callers cannot tell it from a text that was empty: the identity check treats both as a
// missing name, while orders and feedback keep the empty field.
std::string DecodedCp936(const std::string& bytes) {
  std::string utf8;
  return DecodeCp936(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), utf8) ? utf8 : std::string();
}

// This reply has only the code member, and its sense differs from the other services: 1 means that
// the offer stands, 0 that it does not. It takes a non-empty account and session and the expected
// kind.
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

// Exactly 32 hex digits in lower case. HexValue would accept 'A' to 'F', so capitals are excluded
// separately.
bool IsDigest(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (HexValue(c) < 0 || (c >= 'A' && c <= 'F')) return false;
  return true;
}

// The login's forms (see the table in WebSide.h).
WebAnswer AccountForm(const std::string& path, const std::string& target, WebLedger* ledger) {
  // Not const because value reads with operator[], which would insert an absent key; the count
  // test before it prevents that.
  std::map<std::string, std::string> query = QueryOf(target);
  const auto value = [&](const char* key) { return query.count(key) ? query[key] : std::string(); };
  const WebAnswer wrong = Coded(web::kStatusKey, web::kWrongCodeStatus, "The code is wrong");
  const std::string action = value("action");
  const bool codeRight = value("code") == web::kResetCode;
  if (path == web::kRegisterPath || path == web::kIdentityRegisterPath) {
    // The identity form asks for a name and an id number besides the account and digest. Here they
    // only have to be present; ValidIdNumber is not applied.
    if (value("account").empty() || !IsDigest(value("password")) ||
        (path == web::kIdentityRegisterPath && (value("name").empty() || value("idno").empty())))
      return Coded(web::kStatusKey, 1, "The registration is incomplete");
    // The order matters: the fixed taken name is refused before Register is called, so it never
    // reaches the accounts. Without a ledger or without accounts the registration is answered as
    // done and nothing is stored.
    const bool kept = value("account") != web::kTakenAccount &&
                      (ledger == nullptr || ledger->accounts == nullptr ||
                       ledger->accounts->Register(value("account"), value("password")));
    if (!kept)
      return Coded(web::kStatusKey, web::kTakenStatus, "The account name is taken");
    return Coded(web::kStatusKey, 0, "Registered");
  }
  const std::string id = std::to_string(web::kResetCodeId);
  // Three steps: sendcode, checkcode, reset. Nothing is remembered between them, so the reset must
  // bring the code id and the code again along with the phone and the new digest. An unknown
  // action or a missing field ends in the same wrong-code answer.
  if (path == web::kResetPath) {
    if (action == "sendcode" && !value("phone").empty())
      return Coded(web::kStatusKey, 0, "A code was sent to your phone", ",\"data\":" + id);
    if (action == "checkcode") return value("codeid") == id && codeRight ? Coded(web::kStatusKey, 0, "ok") : wrong;
    if (action == "reset" && !value("phone").empty() && value("codeid") == id && codeRight && IsDigest(value("digest")))
      return Coded(web::kStatusKey, 0, "The password was changed",
                   std::string(",\"data\":[{") + Quoted(web::kAccountKey, web::kResetAccount) + "}]");
    return wrong;
  }
  // Of the paths AnswerWebTarget sends here only the phone reset is left. It works in two steps
  // and names the account and number where the form above uses phone and codeid.
  const std::string number = std::to_string(web::kPhoneCodeNumber);
  if (action == "code" && !value("account").empty())
    return Coded(web::kStatusKey, 0, "A code was sent", ",\"data\":" + number);
  if (action == "reset" && !value("account").empty() && value("number") == number && codeRight &&
      IsDigest(value("digest")))
    return Coded(web::kStatusKey, 0, "The password was changed", ",\"data\":0");
  return wrong;
}

// The shop's lists. The catalogue's entry 0 is a placeholder the client never shows; its amount
// member is the store's product-id prefix.
const char* const kCatalogue[][5] = {
    {"first", "6", "Starter pack", "1", ""},
    {"", "6", "Small purse", "2", ""},
    {"", "30", "Full purse", "3", "best"},
    {"", "98", "Treasure chest", "4", ""},
};
// Recharge compares the product of a pay request with column 3, sent as "key", by its index.
// Moving the columns means changing that index as well.
const char* const kCatalogueFields[5] = {"note", "gold.", "name", "key", "tag"};
// At the offers' prices; the amounts keep the exchange rates (amount / price) 3 and 5.
const char* const kExchangeGoods[][4] = {
    {"Phone card", "100", "300", "e1"},
    {"Headphones", "2000", "10000", "e2"},
};
// Exchange finds the goods by column 3, "key", in the same way.
const char* const kExchangeFields[4] = {"name", "price", "amount", "key"};
// Records sends its totals as fixed text, so they must be changed together with these rows: 120 is
// the one won, -40 the one lost, and 0 counts as neither.
const char* const kPlayerRecords[][2] = {{"12-01 20:00", "120"}, {"12-02 21:30", "-40"}, {"12-03 19:10", "0"}};
const char* const kPlayerRecordFields[2] = {"time", "change"};

// Like ListAnswer, with room for more members between the count and the list. more follows the
// count directly and must begin with a comma when it is not empty; Records uses it to send count 3
// but shown 2.
template <size_t Rows, size_t Fields>
WebAnswer DataAnswer(const char* const (&rows)[Rows][Fields], const char* const (&fields)[Fields],
                     const std::string& more = "") {
  return Coded(web::kCodeKey, 0, "ok",
               std::string(",\"") + web::kCountKey + "\":" + std::to_string(Rows) + more + ",\"" +
                   web::kDataListKey + "\":" + Entries(rows, fields));
}

// Returns a copy, not a reference, so it may be called on a temporary map as in
// QueryValue(QueryOf(target), key). An absent key reads as the empty text.
std::string QueryValue(const std::map<std::string, std::string>& query, const char* key) {
  const auto found = query.find(key);
  return found == query.end() ? std::string() : found->second;
}

// A credential is the account's web key; the loopback world accepts any that is not empty (the
// key's zero padding does not count).
bool HasCredential(const std::map<std::string, std::string>& query) {
  const std::string credential = QueryValue(query, web::kShopCredentialKey);
  return !credential.empty() && credential[0] != '\0';
}

// Works without the ledger: paying yields an order text and changes no balance.
WebAnswer Recharge(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  if (!HasCredential(query)) return Coded(web::kCodeKey, 1, "Please log on again");
  const std::string action = QueryValue(query, web::kShopActionKey);
  if (action == web::kShopGoodsAction) return DataAnswer(kCatalogue, kCatalogueFields);
  if (action == web::kShopPayActionA || action == web::kShopPayActionB) {
    const std::string product = QueryValue(query, web::kShopProductKey);
    bool known = false;
    // Goes over the whole table, entry 0 included, so the placeholder's key "1" is a known product
    // too.
    for (const auto& entry : kCatalogue) known = known || product == entry[3];
    if (!known) return Coded(web::kCodeKey, web::kUnknownProductCode, "There is no such product");
    // Action and product have both matched constants by now, which is why they may enter the JSON
    // unescaped. Product "3" gives a message ending in "-3" and the data text "pay=3".
    return Coded(web::kCodeKey, 0, "order-" + action + "-" + product,
                 std::string(",") + Quoted(web::kDataListKey, "pay=" + product));
  }
  return Coded(web::kCodeKey, 1, "Unknown action");
}

// Knows the list and the first of Recharge's two pay actions; the second is an unknown action
// here. As there, no balance is touched.
WebAnswer Exchange(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  if (!HasCredential(query)) return Coded(web::kCodeKey, 1, "Please log on again");
  const std::string action = QueryValue(query, web::kShopActionKey);
  if (action == web::kShopGoodsAction) return DataAnswer(kExchangeGoods, kExchangeFields);
  if (action == web::kShopPayActionA) {
    const std::string product = QueryValue(query, web::kShopProductKey);
    for (const auto& goods : kExchangeGoods)
      if (product == goods[3]) return Coded(web::kCodeKey, 0, "ok");
    return Coded(web::kCodeKey, web::kUnknownProductCode, "These goods are gone");
  }
  return Coded(web::kCodeKey, 1, "Unknown action");
}

// A user id of "0" is treated like a missing one. Any other id gets the same three records.
WebAnswer Records(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const std::string user = QueryValue(query, web::kRecordUserKey);
  if (user.empty() || user == "0") return Coded(web::kCodeKey, 1, "Unknown player");
  // Two of the three records are shown; one won, one lost.
  return DataAnswer(kPlayerRecords, kPlayerRecordFields, ",\"shown\":2,\"won\":1,\"lost\":1");
}

// Maps a character to its six bits. '=' gets -1 as well, so the decoder has to recognise padding
// before it calls this.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard alphabet, padded; false for any other text.
bool DecodeBase64(const std::string& text, std::string* out) {
  // The empty text passes this test and decodes to nothing with true. When false is returned
  // later, out may already hold the groups before the bad one, so callers must go by the result
  // and not by out.
  if (text.size() % 4 != 0) return false;
  out->clear();
  for (size_t at = 0; at < text.size(); at += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[at + k];
      const bool last = at + 4 == text.size();
      // Padding is taken only in the last group, at place 3, or at place 2 when place 3 is padding
      // too. "QQ==" passes; in "QQ=Q" the '=' falls through to Base64Value, gets -1 and fails the
      // text.
      if (c == '=' && last && k >= 2 && (k == 3 || text[at + 3] == '=')) {
        v[k] = 0;
        ++pad;
      } else if ((v[k] = Base64Value(c)) < 0 || pad > 0) {
        return false;
      }
    }
    // Four times six bits make 24, cut into three bytes from the top. "QUI=" has 16, 20, 8 and 0,
    // which give 0x414200; with one pad the bytes are 0x41 and 0x42, "AB". Each pad drops one byte
    // from the end.
    const uint32_t bits = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
    out->push_back(char(bits >> 16));
    if (pad < 2) out->push_back(char(bits >> 8 & 0xFF));
    if (pad < 1) out->push_back(char(bits & 0xFF));
  }
  return true;
}

// The checks run in this order: account and credential, ownership, then the action. An unknown
// action and a purchase that names another offer id share the last answer.
WebAnswer Offer(const std::string& target, WebLedger* ledger) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto value = [&](const char* key) {
    const auto found = query.find(key);
    // The credential is the logon's fixed-width key: its zero padding is no part of it.
    return found == query.end() ? std::string() : found->second.substr(0, found->second.find('\0'));
  };
  // entry is finished JSON or empty; empty gives an empty data array, so the member is present in
  // every answer.
  const auto answer = [](int status, const std::string& message, const std::string& entry) {
    return WebAnswer{200, std::string("{\"") + web::kStatusKey + "\":" + std::to_string(status) + ",\"" +
                              web::kMessageKey + "\":\"" + message + "\",\"" + web::kDataKey + "\":[" + entry + "]}"};
  };
  const std::string account = value(web::kOfferAccountKey);
  if (account.empty() || value(web::kOfferCredentialKey).empty())
    return answer(web::kOfferRefusedStatus, "Please log on again", "");
  const std::string action = value(web::kOfferActionKey);
  // Ownership comes from two places: the constant account that owns the card from the start, and
  // the accounts that have bought it in this ledger.
  const bool owner = account == web::kOfferOwnedAccount || (ledger != nullptr && ledger->cardOwners.count(account) > 0);
  if (action == web::kOfferQueryAction) {
    if (owner) return answer(1, "You own the member card", "");
    return answer(0, "", std::string("{\"") + web::kOfferPriceKey + "\":\"" + web::kOfferPrice + "\",\"" +
                             web::kOfferIdKey + "\":\"" + web::kOfferId + "\"}");
  }
  if (action == web::kOfferBuyAction && value(web::kOfferIdKey) == web::kOfferId) {
    // With no accounts attached a purchase is answered as done and nothing is booked, not even for
    // an owner. The query above does look at ownership in that case.
    if (ledger != nullptr && ledger->accounts != nullptr) {
      if (owner) return answer(1, "You own the member card", "");
      // The price leaves through Move's last argument, while TaskClaim pays its reward in through
      // the middle one. kOfferPrice is a text and must stay a number, since std::stoll throws on
      // anything else. The owner is entered only after Move succeeded, so a failed payment leaves
      // no card behind.
      if (!ledger->accounts->Move(account, 0, -std::stoll(web::kOfferPrice)))
        return answer(web::kOfferTooDearStatus, "Your balance is too low", "");
      ledger->cardOwners.insert(account);
    }
    return answer(0, "Bought", "");
  }
  return answer(web::kUnknownOfferStatus, "No such offer", "");
}

// Tests the form only: 17 digits, then a digit, 'X' or 'x'. No check digit is worked out. The
// letter is allowed at index 17 alone.
bool ValidIdNumber(const std::string& number) {
  if (number.size() != 18) return false;
  for (size_t i = 0; i < number.size(); ++i)
    if (!(number[i] >= '0' && number[i] <= '9') && !(i == 17 && (number[i] == 'X' || number[i] == 'x'))) return false;
  return true;
}

// Reports the first problem found: 1 for a missing field, 2 for a malformed number, 0 when both
// tests pass. A name that is not valid CP936 counts as missing.
WebAnswer Identity(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto value = [&](const char* key) {
    const auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
  };
  if (DecodedCp936(value(web::kIdentityNameKey)).empty() || value(web::kIdentityAccountKey).empty() ||
      value(web::kIdentitySessionKey).empty())
    return Coded(web::kCodeKey, 1, web::kIdentityIncomplete);
  if (!ValidIdNumber(value(web::kIdentityNumberKey))) return Coded(web::kCodeKey, 2, web::kIdentityBadNumber);
  return Coded(web::kCodeKey, 0, web::kIdentityDone);
}

// ---- The lobby's account panels.

const char* const kRankingFields[2][3] = {{"rank", "name", "coins"}, {"rank", "name", "wins"}};
const char* const kWealthRanks[][3] = {
    {"1", "Ace", "900000"}, {"2", "Bamboo", "650000"}, {"3", "Circle", "400000"}, {"4", "Dragon", "120000"}};
const char* const kWinRanks[][3] = {{"1", "Circle", "310"}, {"2", "Ace", "288"}, {"3", "Wind", "150"}};

// The position in web::kRankingKinds selects the table and the field names together: index 0 the
// coins, index 1 the wins. The three must keep the same order.
WebAnswer Ranking(const std::string& target) {
  const std::string kind = QueryValue(QueryOf(target), web::kRankingKindKey);
  if (kind == web::kRankingKinds[0]) return ListAnswer(web::kStatusKey, kWealthRanks, kRankingFields[0], web::kDataKey);
  if (kind == web::kRankingKinds[1]) return ListAnswer(web::kStatusKey, kWinRanks, kRankingFields[1], web::kDataKey);
  return Coded(web::kStatusKey, 3, "There is no such ranking");
}

// Text i answers web::kInfoItems[i]; the loop in InfoText runs over a literal 5, so an added text
// needs that bound and the items extended too.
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
// The rows go out whatever their state: the one marked hidden is sent with the others, and nothing
// here filters them.
const char* const kHistoryItems[][4] = {{"1", "2026-12-01", "The table froze", "open"},
                                        {"2", "2026-12-02", "Fixed, thank you", "done"},
                                        {"3", "2026-12-03", "internal note", "hidden"}};
const char* const kTaskFields[8] = {"detail", "current", "target", "id", "reward", "title", "group", "state"};
// TaskList and TaskClaim read the columns by index: 1 current, 2 target, 3 id, 4 reward, 7 state.
// The rows cover three cases: t1 stands at 3 of 5 and is not done, t2 at 7 of 5 can be claimed, t3
// is claimed from the start.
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

// Three actions: the list of results, the rows of one entry, and a block of numbered fields.
WebAnswer Results(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const std::string action = QueryValue(query, web::kResultsActionKey);
  if (action == web::kResultsListAction)
    return ListAnswer(web::kStatusKey, kResultEntries, kResultFields, web::kDataKey);
  if (action == web::kResultsEntryAction) {
    // Only the one own entry gets the table with the player's row. Any other id, an unknown or
    // missing one too, gets the second table and no error.
    if (QueryValue(query, web::kResultsIdKey) == web::kResultsOwnEntry)
      return ListAnswer(web::kStatusKey, kOwnResultRows, kResultRowFields, web::kDataKey);
    return ListAnswer(web::kStatusKey, kOtherResultRows, kResultRowFields, web::kDataKey);
  }
  if (action == web::kResultsInfoAction) {
    std::string fields;
    // Builds f1 to f11 with the values v1 to v11, so a field shown in the wrong place can be
    // recognised by its number.
    for (int i = 1; i <= 11; ++i)
      fields += (i == 1 ? "" : ",") + Quoted(("f" + std::to_string(i)).c_str(), "v" + std::to_string(i));
    return Coded(web::kStatusKey, 0, "ok", std::string(",\"") + web::kDataKey + "\":[{" + fields + "}]");
  }
  return Coded(web::kStatusKey, 1, "Unknown action");
}

// The task list with the account's claimed tasks marked claimed.
WebAnswer TaskList(const std::string& account, const WebLedger* ledger) {
  constexpr size_t kRows = sizeof(kTasks) / sizeof(kTasks[0]);
  // A copy in strings, because the state depends on the account and kTasks is constant and shared.
  // For an account that has claimed t2, column 7 of that row changes from "open" to "claimed".
  std::string rows[kRows][8];
  for (size_t r = 0; r < kRows; ++r) {
    for (size_t f = 0; f < 8; ++f) rows[r][f] = kTasks[r][f];
    if (ledger != nullptr && ledger->claimedTasks.count({account, kTasks[r][3]}) > 0) rows[r][7] = "claimed";
  }
  return ListAnswer(web::kStatusKey, rows, kTaskFields, web::kDataKey);
}

// Refuses in turn an unknown or already claimed task and an unfinished one. t2 passes since 7 is
// not below 5, and pays 300; t1 fails with 3 below 5; t3 is never found because its row is marked
// claimed.
WebAnswer TaskClaim(const std::string& account, const std::string& task, WebLedger* ledger) {
  const char* const* row = nullptr;
  for (const auto& entry : kTasks)
    if (task == entry[3] && std::string(entry[7]) != "claimed") row = entry;
  if (row == nullptr || (ledger != nullptr && ledger->claimedTasks.count({account, task}) > 0))
    return Coded(web::kStatusKey, 2, "This task cannot be claimed");
  // A reward is owed only once the progress has reached the target.
  if (std::stoll(row[1]) < std::stoll(row[2])) return Coded(web::kStatusKey, 2, "This task is not done yet");
  // The claim is entered after Move has paid, so a failed payment leaves the task open to another
  // try. Without accounts the answer is the same but nothing is recorded, and a second claim
  // succeeds again.
  if (ledger != nullptr && ledger->accounts != nullptr) {
    if (!ledger->accounts->Move(account, std::stoll(row[4]), 0))
      return Coded(web::kStatusKey, 2, "This task cannot be claimed");
    ledger->claimedTasks.insert({account, task});
  }
  return Coded(web::kStatusKey, 0, "Reward claimed");
}

// The feedback, its history and the form are answered before the account is looked at; the paths
// below that test need one.
WebAnswer AccountService(const std::string& path, const std::string& target, WebLedger* ledger) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto value = [&](const char* key) { return QueryValue(query, key); };
  if (path == web::kFeedbackPath) return Coded(web::kStatusKey, 0, "Thank you, we will answer soon");
  if (path == web::kFeedbackHistoryPath)
    return ListAnswer(web::kStatusKey, kHistoryItems, kHistoryFields, web::kDataKey);
  if (path == web::kFormPath) return Coded(web::kStatusKey, 0, "Your form was received");
  if (value(web::kAccountFieldKey).empty()) return Coded(web::kStatusKey, 1, "Please log on again");
  if (path == web::kTasksPath) return TaskList(value(web::kAccountFieldKey), ledger);
  if (path == web::kTaskClaimPath) return TaskClaim(value(web::kAccountFieldKey), value(web::kTaskKey), ledger);
  if (path == web::kPhonePath) {
    const std::string data = std::string(",\"") + web::kDataKey + "\":";
    // The presence of a code tells the two steps apart. The first step, with a phone number,
    // returns the request id; the second must bring that id back with the code and gets the id
    // plus one.
    if (!value(web::kPhoneCodeKey).empty()) {
      if (value(web::kPhoneCodeKey) == web::kPhoneCode &&
          value(web::kPhoneRequestKey) == std::to_string(web::kPhoneRequestId))
        return Coded(web::kStatusKey, 0, "Your phone is bound", data + std::to_string(web::kPhoneRequestId + 1));
      return Coded(web::kStatusKey, 4, "The code is wrong");
    }
    if (value(web::kPhoneKey).empty()) return Coded(web::kStatusKey, 4, "No phone number");
    return Coded(web::kStatusKey, 0, "A code is on its way", data + std::to_string(web::kPhoneRequestId));
  }
  // Only the redeem path is left here; it sends its code under the same key as the phone step.
  if (value(web::kPhoneCodeKey) == web::kRedeemCode) return Coded(web::kStatusKey, 0, "Code redeemed");
  return Coded(web::kStatusKey, 5, "This code is not valid");
}

}  // namespace

// Two failures leave *name untouched, a foreign path and a missing key; a name that does not
// decode sets it to empty. Use it only when true is returned.
bool IdentityNameOfTarget(const std::string& target, std::string* name) {
  if (target.substr(0, target.find('?')) != web::kIdentityPath) return false;
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto found = query.find(web::kIdentityNameKey);
  if (found == query.end()) return false;
  *name = DecodedCp936(found->second);
  return !name->empty();
}

// For callers that need the order of the pairs or repeated keys.
std::vector<std::pair<std::string, std::string>> QueryPairs(const std::string& target) { return PairsOf(target); }

// True for any request on the feedback path, however few fields it has; absent ones are empty.
// Only the contact is decoded from CP936, the other fields keep their bytes as sent.
bool FeedbackOfTarget(const std::string& target, WebFeedback* feedback) {
  if (target.substr(0, target.find('?')) != web::kFeedbackPath) return false;
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto value = [&](const char* key) { return QueryValue(query, key); };
  *feedback = WebFeedback{value(web::kFeedbackUserKey), value(web::kFeedbackMessageKey),
                          value(web::kFeedbackCategoryKey), DecodedCp936(value(web::kFeedbackContactKey)),
                          value(web::kFeedbackCredentialKey)};
  return true;
}

// Needs the shop path, the order action, a session and a listed offer id. *order is written only
// on success, and then as a whole, so a caller may reuse one object as Orders() does.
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

WebReceipt ReceiptOfForm(const std::string& body) {
  // PairsOf reads only what follows the first '?', so one is put in front; a '?' within the body
  // then does no harm. The form's base64 must have '+' escaped as "%2B": a bare one turns into a
  // space and makes the receipt invalid.
  const std::map<std::string, std::string> form = QueryOf("?" + body);
  WebReceipt receipt;
  receipt.account = QueryValue(form, web::kReceiptAccountKey);
  const auto encoded = form.find(web::kReceiptKey);
  receipt.valid = encoded != form.end() && DecodeBase64(encoded->second, &receipt.receipt);
  return receipt;
}

// Only the receipt path looks at method and body; for the others a POST is answered like a GET and
// the body is ignored.
WebAnswer AnswerWebRequest(const std::string& method, const std::string& target, const std::string& body,
                           WebLedger* ledger) {
  const std::string path = target.substr(0, target.find('?'));
  if (path != web::kReceiptPath) return AnswerWebTarget(target, ledger);
  if (method != "POST") return Coded(web::kCodeKey, 1, "Send the receipt as a form");
  const WebReceipt receipt = ReceiptOfForm(body);
  if (!receipt.valid || receipt.account.empty())
    return Coded(web::kCodeKey, web::kBadReceiptCode, "The receipt could not be verified");
  return Coded(web::kCodeKey, 0, "ok");
}

// Paths are compared whole, without the query, so a trailing slash is already another path. No
// lock is taken here: a caller that shares a ledger between threads must guard it.
WebAnswer AnswerWebTarget(const std::string& target, WebLedger* ledger) {
  const std::string path = target.substr(0, target.find('?'));
  if (path == web::kLinkedLoginPath) return LinkedLogin(target);
  if (path == web::kRechargePath) return Recharge(target);
  if (path == web::kExchangePath) return Exchange(target);
  if (path == web::kRecordPath) return Records(target);
  // Goes back with "GET", which ends at the method test, so the two functions cannot call each
  // other endlessly.
  if (path == web::kReceiptPath) return AnswerWebRequest("GET", target, "");
  if (path == web::kShopPath) return Shop(target);
  if (path == web::kWebListPath) return WebList(target);
  if (path == web::kPropCheckPath) return PropCheck(target);
  if (path == web::kRegisterPath || path == web::kIdentityRegisterPath || path == web::kResetPath ||
      path == web::kPhoneResetPath)
    return AccountForm(path, target, ledger);
  if (path == web::kOfferPath) return Offer(target, ledger);
  if (path == web::kIdentityPath) return Identity(target);
  if (path == web::kRankingPath) return Ranking(target);
  if (path == web::kInfoTextPath) return InfoText(target);
  if (path == web::kResultsPath) return Results(target);
  for (const char* service : {web::kFeedbackPath, web::kFeedbackHistoryPath, web::kTasksPath, web::kTaskClaimPath,
                              web::kPhonePath, web::kRedeemPath, web::kFormPath}) {
    if (path == service) return AccountService(path, target, ledger);
  }
  for (const CannedReply& reply : kReplies) {
    if (path == reply.path) {
      // The entry is finished JSON and goes in unescaped, so the texts in kReplies must be valid
      // objects themselves.
      return WebAnswer{200, std::string("{\"") + web::kStatusKey + "\":0,\"" + web::kMessageKey + "\":\"" +
                                reply.message + "\",\"" + web::kDataKey + "\":[" + reply.entry + "]}"};
    }
  }
  return WebAnswer{404, std::string("{\"") + web::kStatusKey + "\":1,\"" + web::kMessageKey +
                            "\":\"The web service has no such path\"}"};
}

LoopbackWebSide::LoopbackWebSide() {
  // The handler keeps this, so the object must stay at its address while the server can call it.
  server_.SetHandler([this](const WebFixtureRequest& request) {
    WebAnswer answer;
    {
      // Held for the whole answer: the test for ownership or an earlier claim, the Move and the
      // entry that follows form one step, and two simultaneous purchases cannot both be charged.
      // It is released before mutex_ is taken, so the two are never held together.
      std::lock_guard<std::mutex> lock(ledgerMutex_);
      answer = AnswerWebRequest(request.method, request.target, request.body, &ledger_);
    }
    const std::string path = request.target.substr(0, request.target.find('?'));
    int delayMs = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto failure = failures_.find(path);
      // The set failure replaces an answer already worked out, so the request has had its effect
      // on the ledger: a purchase is booked even though the client sees it fail.
      if (failure != failures_.end()) answer = failure->second;
      const auto delay = delays_.find(path);
      if (delay != delays_.end()) delayMs = delay->second;
    }
    WebFixtureResponse response;
    // The wait is left to the server and does not happen under either mutex here.
    response.headDelayMs = delayMs;
    response.status = answer.httpStatus;
    response.reason = answer.httpStatus == 200 ? "OK" : answer.httpStatus == 404 ? "Not Found" : "Failed";
    response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    response.pieces = {answer.body};
    return response;
  });
}

// error may be null and is written only on failure.
bool LoopbackWebSide::Start(uint16_t port, std::string* error) {
  if (server_.Start(port)) return true;
  if (error != nullptr) *error = "the web side could not listen on 127.0.0.1 port " + std::to_string(port);
  return false;
}

void LoopbackWebSide::Stop() { server_.Stop(); }

uint16_t LoopbackWebSide::Port() const { return static_cast<uint16_t>(server_.Port()); }

const std::string& LoopbackWebSide::AuthorityPem() const { return server_.CertificateAuthorityPem(); }

// path is compared with the target's part before the '?', so it must be given without a query. The
// failure stays until ClearFailures, and a second call for the path replaces the first.
void LoopbackWebSide::SetFailure(const std::string& path, const WebAnswer& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_[path] = answer;
}

// Only the pointer is kept: the accounts must live as long as requests may use them. Null returns
// to answers that book nothing. Card owners and claimed tasks stay in the ledger when the accounts
// are exchanged.
void LoopbackWebSide::SetAccounts(WebAccounts* accounts) {
  std::lock_guard<std::mutex> lock(ledgerMutex_);
  ledger_.accounts = accounts;
}

// Leaves the delays alone; SetDelay with 0 ends one of those.
void LoopbackWebSide::ClearFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.clear();
}

void LoopbackWebSide::SetDelay(const std::string& path, int milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  delays_[path] = milliseconds;
}

// Worked out anew from the logged targets at each call. The answer that was sent plays no part, so
// an order met by a set failure can appear as well.
std::vector<WebOrder> LoopbackWebSide::Orders() {
  std::vector<WebOrder> orders;
  WebOrder order;
  for (const std::string& target : Targets())
    if (OrderOfTarget(target, &order)) orders.push_back(order);
  return orders;
}

// Receipts that did not decode are listed too, with valid false; requests to the path by another
// method are not.
std::vector<WebReceipt> LoopbackWebSide::Receipts() {
  std::vector<WebReceipt> receipts;
  for (const WebFixtureRequest& request : server_.Requests())
    if (request.method == "POST" && request.target.substr(0, request.target.find('?')) == web::kReceiptPath)
      receipts.push_back(ReceiptOfForm(request.body));
  return receipts;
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
