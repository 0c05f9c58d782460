/*
 * Folds text in stages: plain ASCII takes a short path without GLib, and other text is repaired,
 * case-folded, stripped of marks and recomposed, as the mode asks. With mode 3, "É" becomes "é",
 * then "e" plus a mark, then "e".
 */
#include "Platform/Data/Internal/Folding.h"

#include <glib.h>

#include <memory>

namespace nova::data::detail {

namespace {

struct GFreeDeleter {
  void operator()(gchar* p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

bool is_ascii(std::string_view text) {
  // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and pass
  // the test.
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string fold_text(std::string_view text, unsigned mode) {
  // With no folding asked for, the text comes back untouched, neither repaired nor composed.
  if (mode == fold_none) return std::string(text);
  if (is_ascii(text)) {
    std::string out(text);
    if (mode & fold_case) {
      for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
    }
    return out;
  }
  GText valid;
  const gchar* input = text.data();
  gssize size = static_cast<gssize>(text.size());
  if (!g_utf8_validate(text.data(), size, nullptr)) {
    valid.reset(g_utf8_make_valid(text.data(), size));
    input = valid.get();
    // The repaired copy can differ in length from the input, so its terminating NUL now marks the
    // end.
    size = -1;
  }
  GText current;
  if (mode & fold_case) {
    current.reset(g_utf8_casefold(input, size));
  } else {
    current.reset(g_strndup(input, size < 0 ? std::char_traits<char>::length(input) : static_cast<gsize>(size)));
  }
  if (mode & fold_diacritics) {
    GText decomposed(g_utf8_normalize(current.get(), -1, G_NORMALIZE_NFD));
    std::string stripped;
    if (decomposed) {
      for (const gchar* p = decomposed.get(); *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (g_unichar_ismark(c)) continue;
        // GLib asks for room for 6 bytes and writes no terminator, so the returned length bounds
        // the append.
        char buffer[6];
        stripped.append(buffer, static_cast<size_t>(g_unichar_to_utf8(c, buffer)));
      }
    }
    current.reset(g_strdup(stripped.c_str()));
  }
  // Composing last makes both spellings of an accented letter equal when marks are kept: "e" plus
  // U+0301 becomes "é".
  GText composed(g_utf8_normalize(current.get(), -1, G_NORMALIZE_NFC));
  return composed ? std::string(composed.get()) : std::string(current.get());
}

}  // namespace nova::data::detail
