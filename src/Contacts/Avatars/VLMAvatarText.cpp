/*
 * Applies the initials rules on ICU strings: UTF-8 is converted on entry and back on return, and
 * positions move by whole characters in between. No state is kept, and the root locale is used
 * where ICU wants one.
 */
#include "Contacts/Avatars/VLMAvatarText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string vlm_trim_punctuation(const std::string& text) {
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  int32_t start = 0;
  int32_t end = unicode.length();
  while (start < end && u_ispunct(unicode.char32At(start))) start = unicode.moveIndex32(start, 1);
  // end is exclusive, so the code point before it is tested. "(Ann)" becomes "Ann", and text of
  // punctuation alone becomes empty.
  while (end > start) {
    const int32_t before = unicode.moveIndex32(end, -1);
    if (!u_ispunct(unicode.char32At(before))) break;
    end = before;
  }
  return utf8(unicode.tempSubStringBetween(start, end));
}

std::string vlm_first_character(const std::string& text) {
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  if (unicode.isEmpty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without a usable iterator the first code point is returned, which may drop a combining accent
  // that follows it.
  if (U_FAILURE(status) || !characters) return utf8(unicode.tempSubString(0, unicode.moveIndex32(0, 1)));
  characters->setText(unicode);
  characters->first();
  const int32_t end = characters->next();
  return utf8(unicode.tempSubString(0, end == icu::BreakIterator::DONE ? unicode.length() : end));
}

std::string vlm_upper_case(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  unicode.toUpper(icu::Locale::getRoot());
  return utf8(unicode);
}
