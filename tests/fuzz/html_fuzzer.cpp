// libFuzzer target of the HTML document as mail reaches it: every input is parsed with the
// nesting bound the viewer uses, sanitised, serialised and parsed again. Text that is not UTF-8
// or nests too deep is refused with an HtmlError, as the viewer expects; a crash (gumbo's own
// assertions abort the process), a sanitizer report or a leak is a finding.
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlSanitizer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t max_nesting = 512;

void read_mail(std::string_view html) {
  try {
    const nova::html::Document document = nova::html::Document::parse(html, max_nesting);
    const std::string clean = nova::html::sanitize(document, nova::html::SanitizerPolicy{});
    (void)nova::html::Document::parse(clean, max_nesting).serialize();
    (void)document.serialize();
  } catch (const nova::html::HtmlError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_mail(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
