// The web side of the loopback server: the web service's paths the client
// calls first (version check, address query, quick start), answered with
// canned JSON over HTTPS by Tools/WebFixture's server on 127.0.0.1 only, with
// a certificate authority of its own that the client is told to trust.
//
// Every reply is one JSON object: "status" (0 = success), "message" and, for
// the canned paths, "data", an array with one entry object whose fields are
// texts. A path that is not in the table gets HTTP 404 with status 1 and a
// message. The canned answers of the first paths ignore the query; the
// lobby's account panels' paths answer by it (see their block below).
//
// The get-props check answers a flat {"code": n} from its query (see kPropCheckPath).
// The messaging-app login reads its code from the query: a code the side
// issued answers status 0 with the linked account, the credential the game
// side accepts for it (as the logon's digest field) and a profile text, flat
// in the object; any other code, the empty one included, answers status 3.
// A test may make any path fail on call (SetFailure): that answer, whatever
// it holds, replaces the path's own until ClearFailures; and it may make a
// path slow (SetDelay): its answers wait that long before they start. Answers
// to several connections run side by side, so a quick answer overtakes a slow
// one asked for earlier.
//
// Threads: the server answers on its own thread; Start/Stop from one thread;
// SetFailure, ClearFailures, SetDelay and Targets from any thread.
// Failures: Start answers false with the reason (no port, no certificate).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Tools/WebFixture/WebFixture.h"

namespace olvex::gameserver {

// The web service's fixed names, in one table: the client's paths, query
// keys and JSON keys must be these.
namespace web {
inline constexpr char kVersionCheckPath[] = "/api/version";
inline constexpr char kAddressQueryPath[] = "/api/address";
inline constexpr char kQuickStartPath[] = "/api/quickstart";

// Query keys the client sends (the canned answers do not depend on them).
inline constexpr char kVersionNumberKey[] = "ver";     // version check: client version number
inline constexpr char kVersionTextKey[] = "vertext";   // version check: client version text
inline constexpr char kClientAddressKey[] = "ip";      // quick start
inline constexpr char kPlatformKey[] = "platform";     // quick start
inline constexpr char kDeviceIdKey[] = "device";       // quick start

// The envelope.
inline constexpr char kStatusKey[] = "status";
inline constexpr char kMessageKey[] = "message";
inline constexpr char kDataKey[] = "data";
// Version-check entry: review number text, version number text, prompt selector, download address.
inline constexpr char kReviewKey[] = "review";
inline constexpr char kVersionKey[] = "version";
inline constexpr char kPromptKey[] = "prompt";
inline constexpr char kDownloadKey[] = "download";
// Address query: the client's address as the service sees it is the reply's message (the client
// reads it there); the entry repeats it.
inline constexpr char kAddressKey[] = "address";
// Quick-start entry: the issued account and its password.
inline constexpr char kAccountKey[] = "account";
inline constexpr char kPasswordKey[] = "password";

// The messaging-app login: the query carries the app's authorisation code and
// one fixed pair; the answer the linked account, its credential and a profile.
inline constexpr char kLinkedLoginPath[] = "/api/linkedlogin";
inline constexpr char kLinkCodeKey[] = "code";
inline constexpr char kLinkAppKey[] = "app";
inline constexpr char kLinkAppValue[] = "olvex";
inline constexpr char kCredentialKey[] = "credential";
inline constexpr char kProfileKey[] = "profile";
inline constexpr int kUnknownCodeStatus = 3;
// The one code the side issues, and what it links to.
inline constexpr char kIssuedCode[] = "loopback-code";
inline constexpr char kLinkedAccount[] = "linked";
inline constexpr char kLinkedCredential[] = "5f0c3a9e7b1d4e2a8c6f0b9d3e7a1c5b";
inline constexpr char kLinkedProfile[] = "https://127.0.0.1/olvex/profile/linked";

// The lobby's refresh: the page number and the screen text of the lobby.
inline constexpr char kLobbyRefreshPath[] = "/api/lobby";
inline constexpr char kLobbyPageKey[] = "page";
inline constexpr char kLobbyScreenKey[] = "screen";
inline constexpr char kNoticeKey[] = "notice";

// The web offers: one path whose action picks the offer list, an order or the
// player's order records. Every request carries the account, the action and
// the session text; an order also a title and a source (each sent as its code
// page 936 bytes, percent-escaped), the offer id and the contact. The answers
// carry "code" (0 = success), "message" and, for lists, "count" and "list"
// (entries whose fields are texts).
inline constexpr char kShopPath[] = "/api/shop";
inline constexpr char kShopAccountKey[] = "account";
inline constexpr char kShopActionKey[] = "action";
inline constexpr char kShopSessionKey[] = "session";
inline constexpr char kShopTitleKey[] = "title";
inline constexpr char kShopOfferKey[] = "offer";
inline constexpr char kShopSourceKey[] = "source";
inline constexpr char kShopContactKey[] = "contact";
inline constexpr char kShopListAction[] = "list";
inline constexpr char kShopOrderAction[] = "order";
inline constexpr char kShopRecordsAction[] = "records";
inline constexpr char kCodeKey[] = "code";
inline constexpr char kCountKey[] = "count";
inline constexpr char kListKey[] = "list";
inline constexpr int kUnknownOfferCode = 2;
// The web list: the user id, a fixed kind and the web key; entries with a
// key, three row texts and a detail text ('#' separates its lines).
inline constexpr char kWebListPath[] = "/api/notices";
inline constexpr char kWebListUserKey[] = "uid";
inline constexpr char kWebListKindKey[] = "kind";
inline constexpr char kWebListKindValue[] = "notice";
inline constexpr char kWebListWebKeyKey[] = "webkey";
inline constexpr int kUnknownListStatus = 3;

// The table's get-props check: the account, one fixed pair and the session text in the query;
// the answer is flat, {"code": 1} to offer the get-props button, any other code to hide it.
// The side offers it to a query that carries an account, the pair and a session text.
inline constexpr char kPropCheckPath[] = "/api/propcheck";
inline constexpr char kPropCheckAccountKey[] = "account";
inline constexpr char kPropCheckKindKey[] = "kind";
inline constexpr char kPropCheckKindValue[] = "props";
inline constexpr char kPropCheckSessionKey[] = "session";

// The login's forms. Registration (both paths) takes an account and a 32-digit lowercase hex
// password digest (the identity path also a name and an id number) and answers status 0, or
// kTakenStatus for kTakenAccount; with the world's accounts (SetAccounts) the account is made there
// with that digest, and one the world holds already answers kTakenStatus. The reset path: action "sendcode" with a phone answers data
// kResetCodeId; "checkcode" with that id and kResetCode answers 0; "reset" with the phone, the id,
// the code and a digest answers 0 with data [{"account": kResetAccount}]. The phone-code reset
// path: "code" with an account answers data kPhoneCodeNumber; "reset" with the account, that
// number, kResetCode and a digest answers 0. A check that fails answers kWrongCodeStatus.
inline constexpr char kRegisterPath[] = "/api/register";
inline constexpr char kIdentityRegisterPath[] = "/api/register/identity";
inline constexpr char kResetPath[] = "/api/reset";
inline constexpr char kPhoneResetPath[] = "/api/phonereset";
inline constexpr char kTakenAccount[] = "taken";
inline constexpr int kTakenStatus = 2;
inline constexpr int kWrongCodeStatus = 4;
inline constexpr int kResetCodeId = 4711;
inline constexpr int kPhoneCodeNumber = 5;
inline constexpr char kResetCode[] = "2468";
inline constexpr char kResetAccount[] = "player";
// The shop. The recharge path answers the catalogue (the list action) and the two web payments
// (pay actions with a product key: an order text and its data); the exchange path the exchange list
// (the list action) and an exchange (pay action A with a known product key, else code 2). Every shop
// GET carries the account, the action and a credential; without a credential the answer is code 1.
// The receipt path takes a POST form of the receipt (Base64 of the store's receipt text) and the
// account: code 0 for a receipt that decodes and an account, code 3 otherwise. The record path
// answers the records of the user id in its query. Answers carry "code" (0 = success), "message",
// and for lists "count" and "data" (entries whose fields are texts); the record list also its
// three header numbers.
inline constexpr char kRechargePath[] = "/api/recharge";
inline constexpr char kExchangePath[] = "/api/exchange";
inline constexpr char kReceiptPath[] = "/api/receipt";
inline constexpr char kRecordPath[] = "/api/records";
inline constexpr char kShopCredentialKey[] = "credential";
inline constexpr char kShopProductKey[] = "product";
inline constexpr char kShopGoodsAction[] = "goods";
inline constexpr char kShopPayActionA[] = "pay_a";
inline constexpr char kShopPayActionB[] = "pay_b";
inline constexpr char kReceiptKey[] = "receipt";
inline constexpr char kReceiptAccountKey[] = "account";
inline constexpr char kRecordUserKey[] = "userid";
inline constexpr char kDataListKey[] = "data";
inline constexpr int kUnknownProductCode = 2;
inline constexpr int kBadReceiptCode = 3;
// The lobby's member-card offer: one path whose action asks for the offer or buys it. Both carry
// the account and the credential (the logon's web key); a purchase also the offer id. The query
// answers status 0 with the price and the offer id (status 1: the player owns the card already,
// kOfferOwnedAccount); a purchase of the offer answers status 0, of any other id status 2 with a
// message. A request without an account or credential answers status 3.
inline constexpr char kOfferPath[] = "/api/offer";
inline constexpr char kOfferAccountKey[] = "account";
inline constexpr char kOfferActionKey[] = "action";
inline constexpr char kOfferCredentialKey[] = "credential";
inline constexpr char kOfferIdKey[] = "offer";
inline constexpr char kOfferQueryAction[] = "query";
inline constexpr char kOfferBuyAction[] = "buy";
inline constexpr char kOfferPriceKey[] = "price";
inline constexpr char kOfferPrice[] = "300";
inline constexpr char kOfferId[] = "7";
inline constexpr char kOfferOwnedAccount[] = "member";
inline constexpr int kUnknownOfferStatus = 2;
inline constexpr int kOfferRefusedStatus = 3;
// With the world's accounts (LoopbackWebSide::SetAccounts) a purchase takes the price from the
// account's balance (kOfferTooDearStatus when it holds less) and the buyer owns the card from then
// on (status 1 to its next query).
inline constexpr int kOfferTooDearStatus = 4;
// The identity check: the id number, the name (its code page 936 bytes, percent-escaped), the
// account and the session text. The answer is flat: "code" 0 and a message for an id number of 18
// characters (digits, the last one may be 'X') with a name, an account and a session; code 2 for
// any other number, code 1 without a name, an account or a session.
inline constexpr char kIdentityPath[] = "/api/identity";
inline constexpr char kIdentityNumberKey[] = "idcard";
inline constexpr char kIdentityNameKey[] = "name";
inline constexpr char kIdentityAccountKey[] = "account";
inline constexpr char kIdentitySessionKey[] = "session";
inline constexpr char kIdentityDone[] = "Your identity is verified";
inline constexpr char kIdentityBadNumber[] = "The id number is not valid";
inline constexpr char kIdentityIncomplete[] = "Please log on again";
// The lobby's account panels. Lists answer "status", "message", "count" and "data" (entries
// whose fields are texts).
// Rankings: the kind picks list 1 (wealth, values under "coins") or list 2 (wins, under "wins").
inline constexpr char kRankingPath[] = "/api/ranking";
inline constexpr char kRankingKindKey[] = "kind";
inline constexpr char kRankingKinds[2][7] = {"wealth", "wins"};
// Information texts: the item picks one of five texts ('#' separates its lines), the one entry's
// "content".
inline constexpr char kInfoTextPath[] = "/api/infotext";
inline constexpr char kInfoItemKey[] = "item";
inline constexpr char kInfoItems[5][8] = {"rules", "help", "about", "service", "notice"};
// Feedback: the user id, the message, the category, the contact (its code page 936 bytes,
// percent-escaped) and the credential; the history (user id and credential) lists items of kind 1
// (the player's messages), 2 (answers) and one of kind 3.
inline constexpr char kFeedbackPath[] = "/api/feedback";
inline constexpr char kFeedbackHistoryPath[] = "/api/feedbackhistory";
inline constexpr char kFeedbackUserKey[] = "uid";
inline constexpr char kFeedbackMessageKey[] = "msg";
inline constexpr char kFeedbackCategoryKey[] = "category";
inline constexpr char kFeedbackContactKey[] = "contact";
inline constexpr char kFeedbackCredentialKey[] = "key";
// Tasks, claims, phone binding and code redemption carry the account and the credential ("key").
// The list (its "set") has three tasks: t1 at 3 of 5, t2 at 7 of 5, t3 claimed; a claim of t1 or
// t2 succeeds, any other id answers status 2. With the world's accounts a claim puts the task's
// reward onto the account's score, and a task claimed is claimed in that account's later lists
// (a second claim answers status 2). The phone path answers a phone with a code request
// (data kPhoneRequestId); a request id and code: kPhoneCode binds (status 0), any other code
// answers status 4. The code kRedeemCode redeems, any other answers status 5.
inline constexpr char kTasksPath[] = "/api/tasks";
inline constexpr char kTaskClaimPath[] = "/api/taskclaim";
inline constexpr char kPhonePath[] = "/api/phone";
inline constexpr char kRedeemPath[] = "/api/redeem";
inline constexpr char kAccountFieldKey[] = "account";
inline constexpr char kCredentialFieldKey[] = "key";
inline constexpr char kTaskKey[] = "task";
inline constexpr char kPhoneKey[] = "phone";
inline constexpr char kPhoneRequestKey[] = "request";
inline constexpr char kPhoneCodeKey[] = "code";
inline constexpr int kPhoneRequestId = 4711;
inline constexpr char kPhoneCode[] = "246810";
inline constexpr char kRedeemCode[] = "GIFT2025";
// The web form: account and two texts.
inline constexpr char kFormPath[] = "/api/form";
// Results: the action picks the entry list (two entries, r1 and r2), an entry's rows (r1: three rows,
// the second the loopback player's; any other id: two rows of others) or the information entry
// (fields f1..f11).
inline constexpr char kResultsPath[] = "/api/results";
inline constexpr char kResultsActionKey[] = "action";
inline constexpr char kResultsIdKey[] = "id";
inline constexpr char kResultsListAction[] = "list";
inline constexpr char kResultsEntryAction[] = "entry";
inline constexpr char kResultsInfoAction[] = "info";
inline constexpr char kResultsOwnEntry[] = "r1";
}  // namespace web

// A receipt the web side was sent: the form's account and its receipt decoded from Base64
// (`valid` false when it did not decode).
struct WebReceipt {
  std::string account, receipt;
  bool valid = false;
};

// The name of an identity check the web side would verify, decoded from code page 936 (false
// for any other target).
bool IdentityNameOfTarget(const std::string& target, std::string* name);

// An order the web side took, its two code page 936 texts decoded.
struct WebOrder {
  std::string account, offer, title, source, contact, session;
};
// The orders a target places (none for any other target).
bool OrderOfTarget(const std::string& target, WebOrder* order);

// A feedback message the web side took, its texts decoded (the contact from code page 936).
struct WebFeedback {
  std::string user, message, category, contact, credential;
};
bool FeedbackOfTarget(const std::string& target, WebFeedback* feedback);
// The decoded query of a target ("/path?query"), keys in order; a key without '=' maps to "".
std::vector<std::pair<std::string, std::string>> QueryPairs(const std::string& target);

struct WebAnswer {
  int httpStatus = 200;
  std::string body;  // JSON
};

// The accounts the web side's paid paths move amounts on and its registration makes: the scripted
// world's (GameScript), so that the game server's next score answer carries what a web purchase took
// or a claim gave, and an account registered on the web side logs on at the game server.
class WebAccounts {
 public:
  // Adds the changes to the account's score and balance; false, moving nothing, for an unknown
  // account or a change that would leave either below 0. Any thread.
  virtual bool Move(const std::string& account, int64_t scoreChange, int64_t balanceChange) = 0;
  // Makes a new account that logs on with that digest from then on; false, making nothing, for an
  // account the world holds already. Any thread.
  virtual bool Register(const std::string& account, const std::string& digest) = 0;

 protected:
  ~WebAccounts() = default;
};

// What the paid paths keep between requests: the accounts they move amounts on (none: nothing
// moves), the tasks claimed (account, task id) and the accounts that bought the member card.
struct WebLedger {
  WebAccounts* accounts = nullptr;
  std::set<std::pair<std::string, std::string>> claimedTasks;
  std::set<std::string> cardOwners;
};

// The answer to one request target ("/path?query"); with a ledger the paid paths keep their books
// in it (the caller holds it for the call alone).
WebAnswer AnswerWebTarget(const std::string& target, WebLedger* ledger = nullptr);
// The answer to one request: a GET as AnswerWebTarget, a POST by its form body.
WebAnswer AnswerWebRequest(const std::string& method, const std::string& target, const std::string& body,
                           WebLedger* ledger = nullptr);
// The receipt a POST form body carries.
WebReceipt ReceiptOfForm(const std::string& body);

class LoopbackWebSide {
 public:
  LoopbackWebSide();
  LoopbackWebSide(const LoopbackWebSide&) = delete;
  LoopbackWebSide& operator=(const LoopbackWebSide&) = delete;

  // Listens on 127.0.0.1 at that port (0: any free port).
  bool Start(uint16_t port, std::string* error);
  void Stop();
  uint16_t Port() const;
  // The PEM certificate of the authority that signed the server's certificate.
  const std::string& AuthorityPem() const;

  // From now on the path answers this (a status outside 2xx, a body that is
  // not JSON, ...), until ClearFailures.
  void SetFailure(const std::string& path, const WebAnswer& answer);
  void ClearFailures();
  // From now on the path's answers start `milliseconds` after their request
  // came (0: at once).
  void SetDelay(const std::string& path, int milliseconds);
  // The accounts the paid paths move amounts on and the registration makes (null: none), set before
  // requests come.
  void SetAccounts(WebAccounts* accounts);
  // The request targets ("/path?query") received so far, in order.
  std::vector<std::string> Targets();
  // The orders answered with code 0 so far, in order.
  std::vector<WebOrder> Orders();
  // The receipts POSTed to the receipt path so far, in order.
  std::vector<WebReceipt> Receipts();
  // The feedback messages received so far, in order.
  std::vector<WebFeedback> Feedbacks();

 private:
  std::mutex mutex_;
  std::map<std::string, WebAnswer> failures_;
  std::map<std::string, int> delays_;
  std::mutex ledgerMutex_;  // one paid request at a time: a claim is checked and noted at once
  WebLedger ledger_;
  WebFixture server_;
};

}  // namespace olvex::gameserver
