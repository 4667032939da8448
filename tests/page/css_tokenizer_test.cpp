// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "page/css/tokenizer.h"

namespace varnel::css {
namespace {

// One line per token, so that a table can spell out what a text must give.
std::string describe(const Token& t) {
  std::ostringstream out;
  switch (t.type) {
    case TokenType::Ident:
      out << "ident(" << t.value << ")";
      break;
    case TokenType::Function:
      out << "fn(" << t.value << ")";
      break;
    case TokenType::AtKeyword:
      out << "at(" << t.value << ")";
      break;
    case TokenType::Hash:
      out << (t.idHash ? "hash-id(" : "hash(") << t.value << ")";
      break;
    case TokenType::String:
      out << "str(" << t.value << ")";
      break;
    case TokenType::BadString:
      out << "bad-str";
      break;
    case TokenType::Url:
      out << "url(" << t.value << ")";
      break;
    case TokenType::BadUrl:
      out << "bad-url";
      break;
    case TokenType::Delim:
      out << "delim(" << t.value << ")";
      break;
    case TokenType::Number:
      out << (t.integer ? "int(" : "num(") << (t.hasSign ? "±" : "") << t.number << ")";
      break;
    case TokenType::Percentage:
      out << (t.integer ? "int%(" : "num%(") << t.number << ")";
      break;
    case TokenType::Dimension:
      out << (t.integer ? "int-dim(" : "num-dim(") << t.number << "," << t.value << ")";
      break;
    case TokenType::Whitespace:
      out << "ws";
      break;
    case TokenType::Cdo:
      out << "<!--";
      break;
    case TokenType::Cdc:
      out << "-->";
      break;
    case TokenType::Colon:
      out << ":";
      break;
    case TokenType::Semicolon:
      out << ";";
      break;
    case TokenType::Comma:
      out << ",";
      break;
    case TokenType::OpenSquare:
      out << "[";
      break;
    case TokenType::CloseSquare:
      out << "]";
      break;
    case TokenType::OpenParen:
      out << "(";
      break;
    case TokenType::CloseParen:
      out << ")";
      break;
    case TokenType::OpenCurly:
      out << "{";
      break;
    case TokenType::CloseCurly:
      out << "}";
      break;
    case TokenType::EndOfFile:
      out << "eof";
      break;
  }
  return out.str();
}

std::string describe(std::string_view text) {
  const std::vector<Token> tokens = tokenize(text);
  std::string out;
  for (const Token& t : tokens) {
    if (t.type == TokenType::EndOfFile) {
      EXPECT_EQ(&t, &tokens.back()) << "EndOfFile before the end";
      break;
    }
    out += out.empty() ? "" : " ";
    out += describe(t);
  }
  EXPECT_EQ(tokens.back().type, TokenType::EndOfFile);
  return out;
}

struct Case {
  const char* name;
  std::string_view text;
  const char* tokens;
};

TEST(CssTokenizer, TokensOfEachKind) {
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"empty", "", ""},
      {"whitespace runs are one token", " \t\n  a  \r\n", "ws ident(a) ws"},
      {"comments vanish, even unclosed", "a/* x */b/**/ /* open", "ident(a) ident(b) ws"},
      {"comment between delims", "/ /*/ */ *", "delim(/) ws ws delim(*)"},
      {"ident with dashes and underscore", "-foo --bar _x a1-2",
       "ident(-foo) ws ident(--bar) ws ident(_x) ws ident(a1-2)"},
      {"lone dash is a delim", "- -1 -.5", "delim(-) ws int(±-1) ws num(±-0.5)"},
      {"non-ASCII is an ident point", "дата", "ident(дата)"},
      {"escapes in idents", "\\41 b \\000041  \\31 23 a\\:b \\-",
       "ident(Ab) ws ident(A) ws ident(123) ws ident(a:b) ws ident(-)"},
      {"hex escape eats one whitespace", "\\41\r\nB", "ident(AB)"},
      {"escapes of zero, surrogates and beyond Unicode", "\\0 \\D800 \\110000",
       "ident(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD)"},
      {"escape at the end", "a\\", "ident(a\xEF\xBF\xBD)"},
      {"backslash before a newline is a delim", "\\\nx", "delim(\\) ws ident(x)"},
      {"functions", "rgb( 1 ) --x(", "fn(rgb) ws int(1) ws ) ws fn(--x)"},
      {"at-keywords", "@media @-x @\\41  @ @1",
       "at(media) ws at(-x) ws at(A) ws delim(@) ws delim(@) int(1)"},
      {"hashes: id flag when an ident follows", "#a #1 #-x #-1 #\\31  # #--",
       "hash-id(a) ws hash(1) ws hash-id(-x) ws hash(-1) ws hash-id(1) ws delim(#) ws hash-id(--)"},
      {"strings with escapes", R"("a\"b" 'c\'d' "\41 x" "a\
b")",
       "str(a\"b) ws str(c'd) ws str(Ax) ws str(ab)"},
      {"string open at the end", "'abc", "str(abc)"},
      {"string backslash at the end", "'abc\\", "str(abc)"},
      {"newline in a string makes a bad string", "'ab\ncd'", "bad-str ws ident(cd) str()"},
      {"numbers and the integer flag", "1 +2 1.5 .5 1e3 1E+3 1e-1 1.0 007 1.",
       "int(1) ws int(±2) ws num(1.5) ws num(0.5) ws num(1000) ws num(1000) ws num(0.1) ws num(1) "
       "ws int(7) ws int(1) delim(.)"},
      {"exponent needs a digit", "1e 1ex 1e+ 1e-x",
       "int-dim(1,e) ws int-dim(1,ex) ws int-dim(1,e) delim(+) ws int-dim(1,e-x)"},
      {"percentages and dimensions", "50% 1.5px 10\\70 x 3--a 2-",
       "int%(50) ws num-dim(1.5,px) ws int-dim(10,px) ws int-dim(3,--a) ws int(2) delim(-)"},
      {"plus without a number", "+ +.a +.5", "delim(+) ws delim(+) delim(.) ident(a) ws num(±0.5)"},
      {"huge and tiny numbers stay finite", "1e999 -1e999 1e-999",
       "num(1.79769e+308) ws num(±-1.79769e+308) ws num(0)"},
      {"url tokens", "url(a.png) url(  b c  ) URL( x ) url()",
       "url(a.png) ws bad-url ws url(x) ws url()"},
      {"url with escapes, unclosed", "url(a\\)b\\", "url(a)b\xEF\xBF\xBD)"},
      {"url open at the end after blanks", "url(a   ", "url(a)"},
      {"bad urls swallow to the paren", "url(a\"b) x url(a(b)c) url(a'\\)') y url(a\\\nb) z",
       "bad-url ws ident(x) ws bad-url ident(c) ) ws bad-url ws ident(y) ws bad-url ws ident(z)"},
      {"url with a non-printable", "url(a\x01) x", "bad-url ws ident(x)"},
      {"url with a quoted string is a function", "url( 'a' ) url(\"b\")",
       "fn(url) ws str(a) ws ) ws fn(url) str(b) )"},
      {"url escaped name is still url", "u\\72l(x)", "url(x)"},
      {"CDO and CDC", "<!-- a --> <! -->", "<!-- ws ident(a) ws --> ws delim(<) delim(!) ws -->"},
      {"punctuation", ":;,[](){}", ": ; , [ ] ( ) { }"},
      {"other delims", "!*>~|^$=&%",
       "delim(!) delim(*) delim(>) delim(~) delim(|) delim(^) delim($) delim(=) delim(&) delim(%)"},
      {"NUL is U+FFFD and starts an ident", "a\0b"sv,
       "ident(a\xEF\xBF\xBD"
       "b)"},
      {"bad UTF-8 becomes U+FFFD", "\xC3(\xED\xA0\x80",
       "fn(\xEF\xBF\xBD) ident(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD)"},
      {"form feed and CR are newlines", "'a\fb 'c\r\nd",
       "bad-str ws ident(b) ws bad-str ws ident(d)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(c.text), c.tokens) << c.name;
  }
}

TEST(CssTokenizer, OffsetsNameTheOriginalBytes) {
  // CRLF is one newline and a comment belongs to no token: offsets still count the bytes
  // as written.
  const std::string text = "a\r\n/*c*/дb{x:url( y )}";
  const std::vector<Token> tokens = tokenize(text);
  std::vector<std::string> spans;
  for (const Token& t : tokens) {
    ASSERT_LE(t.begin, t.end);
    ASSERT_LE(t.end, text.size());
    spans.push_back(text.substr(t.begin, t.end - t.begin));
  }
  EXPECT_EQ(spans,
            (std::vector<std::string>{"a", "\r\n", "дb", "{", "x", ":", "url( y )", "}", ""}));
}

}  // namespace
}  // namespace varnel::css
