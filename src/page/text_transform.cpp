// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/text_transform.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <string>
#include <utility>

namespace varnel::text_transform {

namespace {

// Case rules differ by language only for a few (tr, az, lt, el, ...): one locale is made per
// language met, not one per piece of text.
const icu::Locale& localeFor(std::string_view language) {
  thread_local std::string tag = "\x01";
  thread_local icu::Locale locale = icu::Locale::getRoot();
  if (language != tag) {
    tag = std::string(language);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale parsed = icu::Locale::forLanguageTag(tag, status);
    locale = U_SUCCESS(status) ? parsed : icu::Locale::getRoot();
  }
  return locale;
}

bool isWordJoiner(UChar32 c) {
  // Inside a word (o'neil) they keep the word going; elsewhere they separate as punctuation.
  return c == 0x27 || c == 0x2019 || c == 0xB7 || c == 0x5F3 || c == 0xAD;
}

bool isMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

// The first letter of every word in its title case (a simple mapping, whatever the language,
// as a browser does it); the text before the piece decides about the piece's first letter.
icu::UnicodeString capitalize(const icu::UnicodeString& text, bool wordBefore) {
  icu::UnicodeString out;
  bool inWord = wordBefore;
  bool joinerAfterWord = false;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    if (isMark(c)) {
      out.append(c);  // belongs to the character before it
      continue;
    }
    if (continuesWord(static_cast<std::uint32_t>(c))) {
      const bool starts = !inWord && !joinerAfterWord;
      out.append(starts ? u_totitle(c) : c);
      inWord = true;
      joinerAfterWord = false;
      continue;
    }
    joinerAfterWord = inWord && isWordJoiner(c);
    inWord = false;
    out.append(c);
  }
  return out;
}

UChar32 fullWidth(UChar32 c) {
  if (c == 0x20) return 0x3000;
  if (c >= 0x21 && c <= 0x7E) return c + 0xFEE0;
  switch (c) {
    case 0xA2:
      return 0xFFE0;
    case 0xA3:
      return 0xFFE1;
    case 0xAC:
      return 0xFFE2;
    case 0xAF:
      return 0xFFE3;
    case 0xA6:
      return 0xFFE4;
    case 0xA5:
      return 0xFFE5;
    case 0x20A9:
      return 0xFFE6;
    default:
      break;
  }
  return c;
}

icu::UnicodeString toFullWidth(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  icu::UnicodeString out;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    icu::UnicodeString wide;
    // Halfwidth forms (katakana, Hangul, symbols) go back to the wide character they narrow.
    if (U_SUCCESS(status) && u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE) == U_DT_NARROW &&
        nfkd->getDecomposition(c, wide)) {
      out.append(wide);
    } else {
      out.append(fullWidth(c));
    }
  }
  return out;
}

// The small kana and their full-size letters, as CSS Text lists them.
constexpr std::array<std::pair<char16_t, char16_t>, 48> kSmallKana = {{
    {u'ぁ', u'あ'}, {u'ぃ', u'い'}, {u'ぅ', u'う'}, {u'ぇ', u'え'}, {u'ぉ', u'お'}, {u'ゕ', u'か'},
    {u'ゖ', u'け'}, {u'っ', u'つ'}, {u'ゃ', u'や'}, {u'ゅ', u'ゆ'}, {u'ょ', u'よ'}, {u'ゎ', u'わ'},
    {u'ァ', u'ア'}, {u'ィ', u'イ'}, {u'ゥ', u'ウ'}, {u'ェ', u'エ'}, {u'ォ', u'オ'}, {u'ヵ', u'カ'},
    {u'ㇰ', u'ク'}, {u'ヶ', u'ケ'}, {u'ㇱ', u'シ'}, {u'ㇲ', u'ス'}, {u'ッ', u'ツ'}, {u'ㇳ', u'ト'},
    {u'ㇴ', u'ヌ'}, {u'ㇵ', u'ハ'}, {u'ㇶ', u'ヒ'}, {u'ㇷ', u'フ'}, {u'ㇸ', u'ヘ'}, {u'ㇹ', u'ホ'},
    {u'ㇺ', u'ム'}, {u'ャ', u'ヤ'}, {u'ュ', u'ユ'}, {u'ョ', u'ヨ'}, {u'ㇻ', u'ラ'}, {u'ㇼ', u'リ'},
    {u'ㇽ', u'ル'}, {u'ㇾ', u'レ'}, {u'ㇿ', u'ロ'}, {u'ヮ', u'ワ'}, {u'ｧ', u'ｱ'},   {u'ｨ', u'ｲ'},
    {u'ｩ', u'ｳ'},   {u'ｪ', u'ｴ'},   {u'ｫ', u'ｵ'},   {u'ｯ', u'ﾂ'},   {u'ｬ', u'ﾔ'},   {u'ｭ', u'ﾕ'},
}};

icu::UnicodeString toFullSizeKana(icu::UnicodeString text) {
  for (int32_t i = 0; i < text.length(); ++i) {
    const char16_t c = text.charAt(i);
    if (c == u'ｮ') {
      text.setCharAt(i, u'ﾖ');
      continue;
    }
    for (const auto& [small, full] : kSmallKana) {
      if (c == small) {
        text.setCharAt(i, full);
        break;
      }
    }
  }
  return text;
}

// The mathematical italic letter of a lone Latin or Greek letter (math-auto).
UChar32 mathItalic(UChar32 c) {
  if (c >= 'A' && c <= 'Z') return 0x1D434 + (c - 'A');
  if (c == 'h') return 0x210E;
  if (c >= 'a' && c <= 'z') return 0x1D44E + (c - 'a');
  if (c == 0x131) return 0x1D6A4;
  if (c == 0x237) return 0x1D6A5;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return 0x1D6E2 + (c - 0x391);
  if (c == 0x3F4) return 0x1D6F3;
  if (c == 0x2207) return 0x1D6FB;
  if (c >= 0x3B1 && c <= 0x3C9) return 0x1D6FC + (c - 0x3B1);
  switch (c) {
    case 0x2202:
      return 0x1D715;
    case 0x3F5:
      return 0x1D716;
    case 0x3D1:
      return 0x1D717;
    case 0x3F0:
      return 0x1D718;
    case 0x3D5:
      return 0x1D719;
    case 0x3F1:
      return 0x1D71A;
    case 0x3D6:
      return 0x1D71B;
    default:
      return c;
  }
}

}  // namespace

bool continuesWord(std::uint32_t codePoint) {
  // Asked of every piece of a styled page's text: ASCII and the basic Cyrillic block (all of
  // it letters), most of a release page, are answered without touching ICU's tables.
  if (codePoint < 0x80) {
    return (codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z') ||
           (codePoint >= '0' && codePoint <= '9') || codePoint == '_';
  }
  if (codePoint >= 0x400 && codePoint < 0x460) return true;
  const auto c = static_cast<UChar32>(codePoint);
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

std::string apply(std::string_view utf8, const Transform& transform, std::string_view language,
                  bool wordBefore) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  switch (transform.letterCase) {
    case Case::Upper: {
      const icu::Locale& locale = localeFor(language);
      text.toUpper(locale);
      if (std::string_view(locale.getLanguage()) == "el") {
        // A Greek "or" (ή) keeps its tonos; ICU before 74 gives it as a combining accent,
        // browsers as the precomposed letter.
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
        if (U_SUCCESS(status)) {
          text = nfc->normalize(text, status);
        }
      }
      break;
    }
    case Case::Lower:
      text.toLower(localeFor(language));
      break;
    case Case::Capitalize:
      text = capitalize(text, wordBefore);
      break;
    case Case::None:
      break;
  }
  if (transform.fullWidth) {
    text = toFullWidth(text);
  }
  if (transform.fullSizeKana) {
    text = toFullSizeKana(std::move(text));
  }
  if (transform.mathAuto && text.countChar32() == 1) {
    text = icu::UnicodeString(mathItalic(text.char32At(0)));
  }
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace varnel::text_transform
