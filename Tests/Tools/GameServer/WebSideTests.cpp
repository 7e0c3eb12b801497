// The loopback server's web side: the known paths answer their canned JSON over HTTPS that a client
// verifying against the side's own authority accepts, any other path gets status 1, and nothing
// listens beyond 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "Tests/Tools/GameServer/HttpsClient.h"
#include "Tools/GameServer/WebSide.h"

namespace olvex::gameserver {
namespace {

TEST(WebSide, KnownPathsAnswerTheirCannedJsonAndOthersStatusOne) {
  LoopbackWebSide side;
  std::string error;
  // Port 0 lets the system pick a free port, so tests running side by side do not collide; Port()
  // then tells which one it was.
  ASSERT_TRUE(side.Start(0, &error)) << error;
  ASSERT_NE(side.Port(), 0);
  struct Case {
    std::string target;
    long status;
    const char* body;
  };
  // The query does not affect which path is matched, but the path must match as a whole: one more
  // segment after the version check is unknown. Unknown paths answer HTTP 404 and still carry
  // JSON, with status 1.
  const Case cases[] = {
      {std::string(web::kVersionCheckPath) + "?ver=1&vertext=1", 200,
       R"({"status":0,"message":"ok","data":[{"review":"9","version":"1","prompt":"0","download":"https://127.0.0.1/olvex/download"}]})"},
      {web::kAddressQueryPath, 200, R"({"status":0,"message":"127.0.0.1","data":[{"address":"127.0.0.1"}]})"},
      {std::string(web::kQuickStartPath) + "?ip=127.0.0.1&platform=ios&device=abc", 200,
       R"({"status":0,"message":"ok","data":[{"account":"player","password":"loopback"}]})"},
      {"/api/unknown", 404, R"({"status":1,"message":"The web service has no such path"})"},
      {std::string(web::kVersionCheckPath) + "/more", 404, R"({"status":1,"message":"The web service has no such path"})"},
      {"/", 404, R"({"status":1,"message":"The web service has no such path"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const test::Reply reply = test::Get("127.0.0.1", side.Port(), c.target, side.AuthorityPem());
    // Without a completed transfer the status and body mean nothing, so a transport error ends the
    // test with curl's own text.
    ASSERT_EQ(reply.result, CURLE_OK) << curl_easy_strerror(reply.result);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
  }
  side.Stop();
}

// The offers path and the web list, answered without a server: the action picks the answer, an order
// is taken only for a known offer with a session, its code page 936 texts decoded.
TEST(WebSide, TheOfferPathAndTheWebListAnswerByTheirQuery) {
  struct Case {
    std::string target;
    // Only the opening is compared, so a row can pin the code, message and first entry without
    // repeating a whole list.
    std::string start;  // how the body starts
  };
  const std::string shop = web::kShopPath;
  // A missing session is refused with code 1 before the action matters, and an unknown offer gets
  // code 2. The order row leaves its source empty and is accepted all the same.
  const Case cases[] = {
      {shop + "?account=a&action=list&session=s", R"({"code":0,"message":"ok","count":3,"list":[{"id":"11",)"},
      {shop + "?account=a&action=records&session=s", R"({"code":0,"message":"ok","count":3,"list":[{"id":"901",)"},
      {shop + "?account=a&action=order&title=%B6%D2&offer=12&source=&contact=c&session=s", R"({"code":0,)"},
      {shop + "?account=a&action=order&offer=99&session=s", R"({"code":2,"message":"The offer is not available"})"},
      {shop + "?account=a&action=list&session=", R"({"code":1,)"},
      {shop + "?account=a&action=other&session=s", R"({"code":1,"message":"Unknown action"})"},
      {std::string(web::kWebListPath) + "?uid=1&kind=notice&webkey=k", R"({"status":0,"message":"ok","count":2,)"},
      {std::string(web::kWebListPath) + "?uid=1&kind=other&webkey=k", R"({"status":3,)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const WebAnswer answer = AnswerWebTarget(c.target);
    // These refusals are answers of the service itself: HTTP stays 200 and the code in the body
    // tells success from failure.
    EXPECT_EQ(answer.httpStatus, 200);
    EXPECT_EQ(answer.body.substr(0, c.start.size()), c.start);
  }
  WebOrder order;
  ASSERT_TRUE(OrderOfTarget(shop + "?account=a&action=order&title=%B6%D2%BB%BB&offer=13&source=x&contact=c%20d&session=s",
                            &order));
  // Four code page 936 bytes become two characters of three UTF-8 bytes each, so the text is
  // converted and not merely unescaped.
  EXPECT_EQ(order.title, "\xE5\x85\x91\xE6\x8D\xA2");
  EXPECT_EQ(order.offer, "13");
  EXPECT_EQ(order.contact, "c d");
  // The target names an offer and a session, but its action is not an order, so it yields none.
  EXPECT_FALSE(OrderOfTarget(shop + "?account=a&action=list&offer=13&session=s", &order));
}

// One thing has one price wherever the web side lists it: the offers, the order records and the
// shop's exchange goods name each thing at one price.
TEST(WebSide, OneThingHasOnePriceInTheOffersTheRecordsAndTheExchange) {
  const std::string shop = web::kShopPath, exchange = web::kExchangePath;
  struct Source {
    std::string target;
    std::regex entry;  // the name, then the price, of each entry
  };
  // The patterns contain a closing parenthesis followed by a quote, which would end a plain raw
  // string, hence the re delimiter. The shop writes the cost before the name and the exchange the
  // name before the price, so the capture groups swap roles.
  const Source sources[] = {
      {shop + "?account=a&action=list&session=s", std::regex(R"re("cost":"(\d+)","name":"([^"]+)")re")},
      {shop + "?account=a&action=records&session=s", std::regex(R"re("cost":"(\d+)","name":"([^"]+)")re")},
      {exchange + "?account=a&action=goods&credential=k", std::regex(R"re("name":"([^"]+)","price":"(\d+)")re")},
  };
  // Collects each distinct price seen under a name; a second element in a set means that two
  // listings disagree.
  std::map<std::string, std::set<std::string>> prices;
  for (size_t s = 0; s < 3; ++s) {
    // The body is kept in a named string because the match iterator points into it for the whole
    // loop.
    const std::string body = AnswerWebTarget(sources[s].target).body;
    int entries = 0;
    for (std::sregex_iterator m(body.begin(), body.end(), sources[s].entry), end; m != end; ++m, ++entries) {
      // Only the third source, the exchange, captures the name as group 1.
      const bool nameFirst = s == 2;
      prices[(*m)[nameFirst ? 1 : 2]].insert((*m)[nameFirst ? 2 : 1]);
    }
    // A pattern that stopped matching would leave nothing to compare and let the price check pass,
    // so each source must give at least two entries.
    EXPECT_GE(entries, 2) << sources[s].target << ": " << body;
  }
  ASSERT_GE(prices.size(), 2u);
  for (const auto& [name, seen] : prices) EXPECT_EQ(seen.size(), 1u) << name << " is listed at more than one price";
  // A missing name would give an empty set here and fail, so this also proves that the item is
  // listed.
  EXPECT_EQ(prices["Headphones"], std::set<std::string>{"2000"}) << "listed by the offers and the exchange alike";
}

// The shop's paths, answered without a server: the catalogue, the web payments, the exchange list
// and an exchange, the record list, each needing its key; the receipt taken only as a POST form
// whose receipt decodes and that names an account.
TEST(WebSide, TheShopPathsAnswerByTheirQueryAndTheReceiptByItsForm) {
  const std::string recharge = web::kRechargePath, exchange = web::kExchangePath, records = web::kRecordPath;
  const std::string receipt = web::kReceiptPath;
  struct Case {
    // The method is part of a case because the receipt path refuses a GET even when its query
    // holds the same fields as a valid form.
    const char* method;
    std::string target;
    std::string body;
    std::string start;  // how the answer starts
  };
  // A credential made up only of zero bytes counts as missing, while one with zeros after its text
  // is accepted. Code 1 marks a missing key or an unknown action, 2 an unknown product and 3 a
  // receipt form that cannot be used, such as one with no account. An empty receipt is accepted,
  // unlike one whose length breaks the encoding.
  const Case cases[] = {
      {"GET", recharge + "?account=a&action=goods&credential=K1000%00%00", "",
       R"({"code":0,"message":"ok","count":4,"data":[{"note":"first","gold.":"6","name":"Starter pack","key":"1",)"},
      {"GET", recharge + "?account=a&action=goods&credential=", "", R"({"code":1,)"},
      {"GET", recharge + "?account=a&action=goods&credential=%00%00", "", R"({"code":1,)"},
      {"GET", recharge + "?account=a&action=pay_a&product=2&credential=k", "",
       R"({"code":0,"message":"order-pay_a-2","data":"pay=2"})"},
      {"GET", recharge + "?account=a&action=pay_b&product=9&credential=k", "", R"({"code":2,)"},
      {"GET", recharge + "?account=a&action=other&credential=k", "", R"({"code":1,"message":"Unknown action"})"},
      {"GET", exchange + "?account=a&action=goods&credential=k", "",
       R"({"code":0,"message":"ok","count":2,"data":[{"name":"Phone card","price":"100","amount":"300","key":"e1"},)"},
      {"GET", exchange + "?account=a&action=pay_a&product=e2&credential=k", "", R"({"code":0,"message":"ok"})"},
      {"GET", exchange + "?account=a&action=pay_a&product=zz&credential=k", "", R"({"code":2,)"},
      {"GET", records + "?userid=1000", "",
       R"({"code":0,"message":"ok","count":3,"shown":2,"won":1,"lost":1,"data":[{"time":"12-01 20:00","change":"120"},)"},
      {"GET", records + "?userid=0", "", R"({"code":1,)"},
      {"POST", receipt, "receipt=cmVjZWlwdA%3D%3D&account=player", R"({"code":0,"message":"ok"})"},
      {"POST", receipt, "receipt=&account=player", R"({"code":0,"message":"ok"})"},  // an empty receipt
      {"POST", receipt, "receipt=cmVjZWlwd&account=player", R"({"code":3,)"},
      {"POST", receipt, "receipt=cmVjZWlwdA%3D%3D", R"({"code":3,)"},
      {"GET", receipt + "?receipt=cmVjZWlwdA%3D%3D&account=player", "", R"({"code":1,)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.body);
    // This call takes the method and body as well, which the receipt needs; the GET rows pass an
    // empty body.
    const WebAnswer answer = AnswerWebRequest(c.method, c.target, c.body);
    EXPECT_EQ(answer.httpStatus, 200);
    EXPECT_EQ(answer.body.substr(0, c.start.size()), c.start);
  }
}

TEST(WebSide, AReceiptIsStandardPaddedBase64) {
  struct Case {
    const char* encoded;
    bool valid;
    std::string decoded;
  };
  // The padding is percent-encoded as it would be in a form. Refused are too little padding, too
  // much, more text after the padding, and the hyphen of the URL alphabet; plus and slash are
  // accepted. Empty text is valid and decodes to nothing.
  const Case cases[] = {
      {"YQ%3D%3D", true, "a"},   {"YWI%3D", true, "ab"},      {"YWJj", true, "abc"},
      {"zqk%3D", true, "\xCE\xA9"}, {"", true, ""},           {"YQ%3D", false, ""},
      {"Y%3D%3D%3D", false, ""}, {"YQ%3D%3DYQ%3D%3D", false, ""}, {"YW-j", false, ""},
      {"a%2Bb%2F", true, "\x6B\xE6\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    const WebReceipt receipt = ReceiptOfForm(std::string("account=p&receipt=") + c.encoded);
    EXPECT_EQ(receipt.valid, c.valid);
    // The decoded bytes are compared only for a valid receipt; a refused one makes no promise
    // about them.
    if (c.valid) EXPECT_EQ(receipt.receipt, c.decoded);
    // The account is read whether or not the receipt decodes, so a bad receipt does not hide whose
    // form it was.
    EXPECT_EQ(receipt.account, "p");
  }
}

// The lobby's member-card offer: the query answers the price and the id (status 1 to the owner), a
// purchase of that id status 0 and of another status 2; without an account or credential, status 3.
// The credential's zero padding (the logon key is fixed-width) does not count.
TEST(WebSide, TheMemberCardOfferAnswersByItsAction) {
  struct Case {
    std::string query;
    std::string body;
  };
  // No ledger is passed in this test, so ownership depends on the account name alone: "member"
  // owns the card and "a" does not, even after a purchase.
  const Case cases[] = {
      {"account=a&action=query&credential=K1%00%00", R"({"status":0,"message":"","data":[{"price":"300","offer":"7"}]})"},
      {"account=member&action=query&credential=K1", R"({"status":1,"message":"You own the member card","data":[]})"},
      {"account=a&action=buy&offer=7&credential=K1", R"({"status":0,"message":"Bought","data":[]})"},
      {"account=a&action=buy&offer=8&credential=K1", R"({"status":2,"message":"No such offer","data":[]})"},
      {"account=a&action=query&credential=%00%00", R"({"status":3,"message":"Please log on again","data":[]})"},
      {"action=query&credential=K1", R"({"status":3,"message":"Please log on again","data":[]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const WebAnswer answer = AnswerWebTarget(std::string(web::kOfferPath) + "?" + c.query);
    EXPECT_EQ(answer.httpStatus, 200);
    // The whole body is compared, so the empty data list of each answer without an offer is
    // checked too.
    EXPECT_EQ(answer.body, c.body);
  }
}

// The accounts a test holds: score and balance by account.
struct BookAccounts : WebAccounts {
  // The first number is the score, the second the balance.
  std::map<std::string, std::pair<int64_t, int64_t>> held;
  // Both results are checked before either number changes, so a refused move leaves the account as
  // it was. Taking 300 from a balance of 100 would give -200 and returns false; an unknown account
  // returns false too.
  bool Move(const std::string& account, int64_t score, int64_t balance) override {
    auto found = held.find(account);
    if (found == held.end() || found->second.first + score < 0 || found->second.second + balance < 0) return false;
    found->second.first += score;
    found->second.second += balance;
    return true;
  }
  // An account that already exists keeps its numbers, since emplace does not overwrite, and the
  // result is then false. The second argument is ignored.
  bool Register(const std::string& account, const std::string&) override {
    return held.emplace(account, std::make_pair(int64_t(0), int64_t(0))).second;
  }
};

// With the world's accounts the paid paths keep books: the member card takes its price from the
// balance once (the buyer owns it from then on, too little balance is refused) and a task claim puts
// the task's reward onto the score once (the claimed task is claimed in the account's next list),
// and only once its progress has reached its target.
TEST(WebSide, WithTheWorldsAccountsTheOfferTakesTheBalanceAndAClaimGivesItsRewardOnce) {
  BookAccounts accounts;
  accounts.held = {{"a", {1000, 600}}, {"poor", {0, 100}}};
  // The accounts store only score and balance; who owns the card and which tasks are claimed must
  // outlast a single request, so one ledger serves all the calls. It points at the accounts, which
  // are declared first and so outlive it.
  WebLedger ledger;
  ledger.accounts = &accounts;
  // Passing the ledger is what makes these requests change anything; the other tests call the same
  // function without it.
  const auto ask = [&](const char* path, const std::string& query) {
    return AnswerWebTarget(std::string(path) + "?" + query, &ledger).body;
  };
  const std::string buy = "action=buy&offer=7&credential=K1&account=";
  struct Case {
    const char* path;
    std::string query;
    std::string contains;
    std::pair<int64_t, int64_t> a;  // the account's score and balance after it
  };
  // The rows build on each other and must stay in this order. The purchase takes 300 from a's
  // balance of 600, the second attempt finds the card owned, and the claim of t2 lifts the score
  // from 1000 to 1300 once. An account unknown to the books gets no reward.
  const Case cases[] = {
      {web::kOfferPath, buy + "a", R"("status":0)", {1000, 300}},
      {web::kOfferPath, buy + "a", R"("status":1)", {1000, 300}},
      {web::kOfferPath, "action=query&credential=K1&account=a", R"("status":1)", {1000, 300}},
      {web::kOfferPath, buy + "poor", R"("status":4)", {1000, 300}},
      // t1's progress (3) is short of its target (5).
      {web::kTaskClaimPath, "account=a&key=K&task=t1", R"("status":2,"message":"This task is not done yet")", {1000, 300}},
      {web::kTaskClaimPath, "account=a&key=K&task=t3", R"("status":2)", {1000, 300}},
      {web::kTaskClaimPath, "account=a&key=K&task=t2", R"("status":0)", {1300, 300}},
      {web::kTaskClaimPath, "account=a&key=K&task=t2", R"("status":2)", {1300, 300}},
      {web::kTaskClaimPath, "account=stranger&key=K&task=t2", R"("status":2)", {1300, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + "?" + c.query);
    // The message is evaluated only on failure, so in a passing case the request is sent once and
    // moves the books once.
    EXPECT_NE(ask(c.path, c.query).find(c.contains), std::string::npos) << ask(c.path, c.query);
    // The account is checked after every row, refused ones included, so a refusal that still moved
    // something would show.
    EXPECT_EQ(accounts.held["a"], c.a);
  }
  // The refused purchase must not take even the 100 that was there.
  EXPECT_EQ(accounts.held["poor"], std::make_pair(int64_t(0), int64_t(100)));
  // The list is asked for after the claims, so it shows what the ledger remembers rather than the
  // starting state.
  const std::string list = ask(web::kTasksPath, "account=a&key=K");
  EXPECT_NE(list.find(R"("id":"t1","reward":"500","title":"Winner","group":"daily","state":"open")"), std::string::npos)
      << "t1 is still open: " << list;
  EXPECT_NE(list.find(R"("id":"t2","reward":"300","title":"Player","group":"daily","state":"claimed")"), std::string::npos)
      << "t2 is claimed now: " << list;
  EXPECT_NE(ask(web::kTasksPath, "account=b&key=K").find(R"("id":"t1","reward":"500","title":"Winner","group":"daily","state":"open")"),
            std::string::npos)
      << "another account's list";
}

// The get-props check offers the button only to a query with an account, the kind and a session.
TEST(WebSide, TheLinkedLoginAnswersTheIssuedCodeAndRefusesEveryOtherAndThePropCheckAFullQuery) {
  LoopbackWebSide side;
  ASSERT_TRUE(side.Start(0, nullptr));
  const std::string path = web::kLinkedLoginPath;
  const std::string check = web::kPropCheckPath;
  const std::string refused = R"({"status":3,"message":"The login code is not valid"})";
  struct Case {
    std::string target;
    std::string body;
  };
  // Parameters may come in any order and are unescaped before they are compared, so %2D matches
  // the hyphen in the code. The right code without the app parameter is refused like a wrong one.
  // In the prop check an empty account, an empty session or another kind gives code 0.
  const Case cases[] = {
      {path + "?code=loopback-code&app=olvex",
       R"({"status":0,"message":"ok","account":"linked","credential":"5f0c3a9e7b1d4e2a8c6f0b9d3e7a1c5b",)"
       R"("profile":"https://127.0.0.1/olvex/profile/linked"})"},
      {path + "?app=olvex&code=loopback%2Dcode", R"({"status":0,"message":"ok","account":"linked",)"
                                                 R"("credential":"5f0c3a9e7b1d4e2a8c6f0b9d3e7a1c5b",)"
                                                 R"("profile":"https://127.0.0.1/olvex/profile/linked"})"},
      {path + "?code=&app=olvex", refused},
      {path + "?code=loopback-code", refused},
      {path + "?code=other&app=olvex", refused},
      {path, refused},
      {std::string(web::kLobbyRefreshPath) + "?page=1&screen=home",
       R"({"status":0,"message":"ok","data":[{"notice":"Welcome back"}]})"},
      {check + "?account=player&kind=props&session=S1000-1", R"({"code":1})"},
      {check + "?session=S1000-1&kind=props&account=a%20b", R"({"code":1})"},
      {check + "?account=player&kind=props&session=", R"({"code":0})"},
      {check + "?account=&kind=props&session=S1000-1", R"({"code":0})"},
      {check + "?account=player&kind=other&session=S1000-1", R"({"code":0})"},
      {check, R"({"code":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const test::Reply reply = test::Get("127.0.0.1", side.Port(), c.target, side.AuthorityPem());
    ASSERT_EQ(reply.result, CURLE_OK) << curl_easy_strerror(reply.result);
    // A refused login is still a completed request, so the verdict is in the body and not in the
    // HTTP status.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, c.body);
  }
  // Each request is recorded once, refused ones included, so the count equals the number of cases.
  EXPECT_EQ(side.Targets().size(), std::size(cases));
  side.Stop();
}

// The account panels' paths answer by their query: the ranking and text kinds, the task ids, the
// phone steps with the issued request id and code, the redemption code and the result actions;
// unknown values get a status of their own.
TEST(WebSide, TheAccountPanelPathsAnswerByTheirQuery) {
  struct Case {
    std::string target;
    std::string start;  // how the body starts
  };
  // The phone rows are two steps: sending the number returns request id 4711, and binding needs
  // that id together with code 246810. A wrong code and a wrong id both give status 4. Task t3
  // cannot be claimed and gives status 2, while an unknown ranking or text kind gives 3 and an
  // unknown redemption code 5.
  const Case cases[] = {
      {"/api/ranking?kind=wealth",
       R"({"status":0,"message":"ok","count":4,"data":[{"rank":"1","name":"Ace","coins":"900000"},)"},
      {"/api/ranking?kind=wins", R"({"status":0,"message":"ok","count":3,"data":[{"rank":"1","name":"Circle","wins":"310"})"},
      {"/api/ranking?kind=other", R"({"status":3,)"},
      {"/api/infotext?item=rules", R"({"status":0,"message":"ok","data":[{"content":"Three of a kind#beats a pair"}]})"},
      {"/api/infotext?item=notice", R"({"status":0,"message":"ok","data":[{"content":"Tables close at midnight"}]})"},
      {"/api/infotext?item=x", R"({"status":3,)"},
      {"/api/feedback?uid=1000&msg=hi&category=0&contact=%61&key=k", R"({"status":0,)"},
      {"/api/feedbackhistory?uid=1000&key=k", R"({"status":0,"message":"ok","count":3,"data":[{"kind":"1",)"},
      {"/api/tasks?account=player&set=daily&key=k", R"({"status":0,"message":"ok","count":3,"data":[{"detail":)"},
      {"/api/tasks?account=&set=daily&key=k", R"({"status":1,)"},
      {"/api/taskclaim?account=player&task=t2&key=k", R"({"status":0,"message":"Reward claimed"})"},
      {"/api/taskclaim?account=player&task=t3&key=k", R"({"status":2,)"},
      {"/api/phone?account=player&phone=13800000000&key=k", R"({"status":0,"message":"A code is on its way","data":4711})"},
      {"/api/phone?account=player&request=4711&code=246810&key=k", R"({"status":0,"message":"Your phone is bound","data":4712})"},
      {"/api/phone?account=player&request=4711&code=111111&key=k", R"({"status":4,)"},
      {"/api/phone?account=player&request=1&code=246810&key=k", R"({"status":4,)"},
      {"/api/redeem?account=player&code=GIFT2025&key=k", R"({"status":0,"message":"Code redeemed"})"},
      {"/api/redeem?account=player&code=OTHER&key=k", R"({"status":5,)"},
      {"/api/form?account=player&name=a&address=b", R"({"status":0,"message":"Your form was received"})"},
      {"/api/results?action=list", R"({"status":0,"message":"ok","count":2,"data":[{"title":"Weekend cup","value":"1,000","id":"r1"})"},
      {"/api/results?action=entry&id=r1&value=1000",
       R"({"status":0,"message":"ok","count":3,"data":[{"owner":"rival1",)"},
      {"/api/results?action=entry&id=r2&value=5", R"({"status":0,"message":"ok","count":2,)"},
      {"/api/results?action=info&id=0&value=0", R"({"status":0,"message":"ok","data":[{"f1":"v1","f2":"v2",)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // No ledger is passed, so the rows do not depend on each other and claiming t2 leaves nothing
    // behind.
    const WebAnswer answer = AnswerWebTarget(c.target);
    EXPECT_EQ(answer.httpStatus, 200);
    EXPECT_EQ(answer.body.substr(0, c.start.size()), c.start);
  }
}

// A feedback message decodes field by field: the message from its UTF-8 escapes (delimiters and all),
// the contact from its code page 936 bytes.
TEST(WebSide, AFeedbackTargetDecodesItsFieldsBackToTheTypedTexts) {
  WebFeedback feedback;
  // The target is split at its delimiters before the values are unescaped; the other way round,
  // the %26 in the message would cut it off after "a". The contact's lower-case hex digits are
  // accepted as well.
  ASSERT_TRUE(FeedbackOfTarget("/api/feedback?uid=1000&msg=a%26b%3Dc%23d%201%2B1&category=3&contact=%d5%c5%c8%fd&key=k",
                               &feedback));
  EXPECT_EQ(feedback.user, "1000");
  EXPECT_EQ(feedback.message, "a&b=c#d 1+1");
  EXPECT_EQ(feedback.category, "3");
  EXPECT_EQ(feedback.contact, "\xE5\xBC\xA0\xE4\xB8\x89");
  EXPECT_EQ(feedback.credential, "k");
  // The missing fields do not make the target invalid; the path alone decides whether it is
  // feedback.
  ASSERT_TRUE(FeedbackOfTarget("/api/feedback?contact=a%09b", &feedback));
  EXPECT_EQ(feedback.contact, "a\tb");
  // The history path begins with the feedback path, so a prefix comparison would wrongly accept
  // it.
  EXPECT_FALSE(FeedbackOfTarget("/api/feedbackhistory?uid=1", &feedback));
  // The pairs keep the order of the query, and a key without an equals sign is kept with an empty
  // value.
  EXPECT_EQ(QueryPairs("/p?b=2&a=1&c"), (std::vector<std::pair<std::string, std::string>>{{"b", "2"}, {"a", "1"}, {"c", ""}}));
}

TEST(WebSide, AFailureSetOnCallReplacesThePathsAnswerUntilCleared) {
  LoopbackWebSide side;
  ASSERT_TRUE(side.Start(0, nullptr));
  // The failure is keyed by path without a query, so it also answers "/api/lobby?page=1" below.
  // Status and body are sent as given, even a body that is not JSON.
  side.SetFailure(web::kLobbyRefreshPath, WebAnswer{500, "broken"});
  side.SetFailure(web::kAddressQueryPath, WebAnswer{200, "<html>not json</html>"});
  // The third row has no failure set and shows that the other paths keep their canned answers.
  const struct {
    const char* target;
    long status;
    const char* body;
  } failing[] = {
      {"/api/lobby?page=1", 500, "broken"},
      {"/api/address", 200, "<html>not json</html>"},
      {"/api/quickstart", 200, R"({"status":0,"message":"ok","data":[{"account":"player","password":"loopback"}]})"},
  };
  for (const auto& c : failing) {
    const test::Reply reply = test::Get("127.0.0.1", side.Port(), c.target, side.AuthorityPem());
    EXPECT_EQ(reply.status, c.status) << c.target;
    EXPECT_EQ(reply.body, c.body) << c.target;
  }
  // Clears both failures at once; the lobby path is then asked again to show that its normal
  // answer is back.
  side.ClearFailures();
  EXPECT_EQ(test::Get("127.0.0.1", side.Port(), "/api/lobby", side.AuthorityPem()).status, 200);
  side.Stop();
}

TEST(WebSide, OnlyItsOwnAuthorityIsTrustedAndItListensOnTheLoopbackAddressAlone) {
  LoopbackWebSide side;
  ASSERT_TRUE(side.Start(0, nullptr));
  // The server and path are the same as in an ordinary request and only the authority differs, so
  // the refusal can come from nothing but the certificate check.
  const test::Reply untrusted =
      test::Get("127.0.0.1", side.Port(), web::kVersionCheckPath, WebFixture::MakeUntrustedCertificateAuthorityPem());
  EXPECT_EQ(untrusted.result, CURLE_PEER_FAILED_VERIFICATION);

  // 127.0.0.2 reaches this machine too: a server bound to any address would answer there.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(probe, 0);
  sockaddr_in other{};
  other.sin_family = AF_INET;
  // Port() is in host byte order, while the socket address needs network order.
  other.sin_port = htons(side.Port());
  inet_pton(AF_INET, "127.0.0.2", &other.sin_addr);
  // Only a successful connect returns 0, so any other value means that nobody listens on this
  // address at that port.
  EXPECT_NE(connect(probe, reinterpret_cast<sockaddr*>(&other), sizeof(other)), 0);
  close(probe);
  side.Stop();
}

TEST(WebSide, ARequestWithABadLengthOrAnEndlessHeadIsDroppedAndTheServerGoesOn) {
  LoopbackWebSide side;
  ASSERT_TRUE(side.Start(0, nullptr));
  struct Case {
    const char* what;
    std::string header;
  };
  // One value is not a number, one overflows any integer type, and the filler of 70 * 1024 = 71680
  // bytes passes the 65536 allowed for the head.
  const Case cases[] = {
      {"a length that is no number", "Content-Length: x12"},
      {"a length beyond any number", "Content-Length: 99999999999999999999999"},
      {"a head beyond 64 KiB", "X-Filler: " + std::string(70 * 1024, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::Reply dropped = test::Get("127.0.0.1", side.Port(), web::kAddressQueryPath, side.AuthorityPem(), c.header);
    // The connection ends without a reply, so the client sees a transport error and not an HTTP
    // status. Which error it is may vary, so only success is ruled out.
    EXPECT_NE(dropped.result, CURLE_OK);
    EXPECT_EQ(dropped.body, "");
    // A normal request after each bad one shows that only the offending connection was given up.
    const test::Reply next = test::Get("127.0.0.1", side.Port(), web::kAddressQueryPath, side.AuthorityPem());
    EXPECT_EQ(next.result, CURLE_OK) << "the server still answers";
    EXPECT_EQ(next.status, 200);
  }
  side.Stop();
}

TEST(WebSide, AskedForAPortTakenByAnotherItSaysSo) {
  LoopbackWebSide first;
  ASSERT_TRUE(first.Start(0, nullptr));
  LoopbackWebSide second;
  std::string error;
  // The first side must still be running at this point, since its open listener is what makes the
  // port unavailable.
  EXPECT_FALSE(second.Start(first.Port(), &error));
  // The message has to name the port, so that whoever reads it knows which one is in use.
  EXPECT_NE(error.find(std::to_string(first.Port())), std::string::npos) << error;
  first.Stop();
}

}  // namespace
}  // namespace olvex::gameserver

namespace olvex::gameserver {
namespace {
// The identity check verifies an 18-character id number (a last 'X' allowed) with a name that
// decodes from code page 936, an account and a session; anything else is refused with its code.
TEST(WebSide, TheIdentityCheckVerifiesOnlyAFullQueryWithAValidNumber) {
  const std::string path = web::kIdentityPath;
  const std::string name = "name=%D5%C5%C8%FD";  // the code page 936 bytes of a two-character name
  // Code 2 is for the number and 1 for a missing name, account or session. The X counts only in
  // the last of the 18 places, so one in the seventeenth is refused. The first two rows differ
  // just in their last character and both pass, so that character is not weighed against the
  // others.
  const struct {
    std::string query;
    int code;
  } cases[] = {
      {"?idcard=11010519491231002X&" + name + "&account=player&session=S1", 0},
      {"?idcard=110105194912310021&" + name + "&account=player&session=S1", 0},
      {"?idcard=11010519491231002&" + name + "&account=player&session=S1", 2},
      {"?idcard=1101051949123100X1&" + name + "&account=player&session=S1", 2},
      {"?idcard=&" + name + "&account=player&session=S1", 2},
      {"?idcard=110105194912310021&name=&account=player&session=S1", 1},
      {"?idcard=110105194912310021&" + name + "&account=&session=S1", 1},
      {"?idcard=110105194912310021&" + name + "&account=player&session=", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const WebAnswer answer = AnswerWebTarget(path + c.query);
    EXPECT_EQ(answer.httpStatus, 200);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The comma after the number keeps code 1 from matching a longer number such as 10.
    EXPECT_EQ(answer.body.rfind(std::string("{\"code\":") + std::to_string(c.code) + ",", 0), 0u) << answer.body;
  }
  std::string decoded;
  // The number here is too short to verify, yet the name is still read: decoding depends on the
  // path and the name alone.
  ASSERT_TRUE(IdentityNameOfTarget(path + "?idcard=1&" + name, &decoded));
  EXPECT_EQ(decoded, "\xE5\xBC\xA0\xE4\xB8\x89");
  EXPECT_FALSE(IdentityNameOfTarget(std::string(web::kShopPath) + "?" + name, &decoded));
}
}  // namespace
}  // namespace olvex::gameserver
