/*
 * Builds the printed forms of type names and lists; nested lists recurse through each element's
 * text().
 */
#include "Core/Operations/VLMValue.h"

#include <cxxabi.h>

#include <cstdlib>

namespace vlm_value_detail {

std::string type_name(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // Falls back to the mangled name when demangling fails; the demangled buffer is malloc'ed and
  // must be freed here.
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  return name;
}

std::string text_of_list(const VLMValueList& list) {
  std::string text = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text += ", ";
    text += list[i].text();
  }
  return text + "]";
}

}  // namespace vlm_value_detail
