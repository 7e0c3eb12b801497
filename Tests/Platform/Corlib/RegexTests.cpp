/*
 * Exercises the managed regex wrapper: finding, replacing with group references, UTF-16 positions,
 * and the exceptions for bad patterns and null arguments.
 */
#include "Platform/Corlib/System/Regex.h"

#include <gtest/gtest.h>

#include "Tests/Platform/Corlib/ManagedTestUtil.h"

using namespace corlib_test;
using rt::Ref;
using sys::Regex;

namespace {

TEST(Regex, MatchesFindsAndReplaces) {
  // A phrase code inside chat text, and its number.
  Ref<rt::String> chat = rt::NewString(u"\u4F60\u597D[#p12#] ok");
  EXPECT_TRUE(Regex::IsMatch(chat, S("\\[#p\\d+#\\]")));
  Ref<sys::RegexMatch> m = Regex::Match(chat, S("\\d+"));
  ASSERT_TRUE(m->get_Success());
  EXPECT_EQ(U8(m->get_Value()), "12");
  // Two ideographs plus [#p come before the digits: 2 + 3 = 5, where a UTF-8 byte offset would be
  // 9.
  EXPECT_EQ(m->get_Index(), 5);  // in UTF-16 units of the managed string
  Ref<rt::String> emoji = rt::NewString(u"\U0001F600x7");
  EXPECT_EQ(Regex::Match(emoji, S("\\d"))->get_Index(), 3);  // the pair counts two units

  // A miss still returns a match object, so get_Value can be called on it and gives an empty text.
  Ref<sys::RegexMatch> none = Regex::Match(S("abc"), S("\\d"));
  EXPECT_FALSE(none->get_Success());
  EXPECT_EQ(U8(none->get_Value()), "");

  EXPECT_EQ(U8(Regex::Replace(S("a1b22c"), S("\\d+"), S("#"))), "a#b#c");
  // $0 is the whole match, and ${1} is the braced form of $1.
  EXPECT_EQ(U8(Regex::Replace(S("john smith"), S("(\\w+) (\\w+)"), S("$2, $1 [$0] ${1}"))),
            "smith, john [john smith] john");
}

TEST(Regex, MalformedPatternsAndNullsAreErrors) {
  EXPECT_EQ(RaisedBy([] { rt::New<Regex>(S("(unclosed")); }), "System.ArgumentException");
  // The static call compiles the pattern too, so a reversed range raises here as well.
  EXPECT_EQ(RaisedBy([] { Regex::IsMatch(S("x"), S("[z-a]")); }), "System.ArgumentException");
  EXPECT_EQ(RaisedBy([] { Regex::IsMatch(nullptr, S("x")); }), "System.ArgumentNullException");
  EXPECT_EQ(RaisedBy([] { Regex::Replace(S("x"), S("x"), nullptr); }), "System.ArgumentNullException");
}

}  // namespace
