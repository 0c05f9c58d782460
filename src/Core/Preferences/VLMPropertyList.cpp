/*
 * Turns a preference dictionary into property-list XML and back through libplist. Writing makes a
 * node for each value and hangs it in a root dictionary; reading parses the bytes, walks the root
 * and turns its nodes back into values. The root frees its children, so a node that must outlive
 * it, or that has another owner, is copied.
 */
#include "Core/Preferences/VLMPropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace {

struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Plist = std::unique_ptr<void, PlistFree>;

plist_t node_of(const VLMPreferenceValue& value) {
  struct Make {
    // The cast keeps the bit pattern and value_of casts back, so -1 passes through as 2^64 - 1 and
    // is read as -1 again.
    plist_t operator()(int64_t v) const { return plist_new_uint(static_cast<uint64_t>(v)); }  // signed in XML
    plist_t operator()(const std::string& v) const { return plist_new_string(v.c_str()); }
    plist_t operator()(double v) const { return plist_new_real(v); }
    plist_t operator()(bool v) const { return plist_new_bool(v ? 1 : 0); }
    plist_t operator()(const std::shared_ptr<const VLMPlistNode>& v) const {
      // Copied because the new node passes to the root being written, while the VLMPlistNode still
      // frees its own.
      return v && v->node() ? plist_copy(static_cast<plist_t>(v->node())) : nullptr;
    }
  };
  return std::visit(Make{}, value);
}

std::optional<VLMPreferenceValue> value_of(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_UINT: {
      uint64_t v = 0;
      plist_get_uint_val(node, &v);
      return VLMPreferenceValue(static_cast<int64_t>(v));
    }
    case PLIST_STRING: {
      char* text = nullptr;
      plist_get_string_val(node, &text);
      std::string v = text ? text : "";
      std::free(text);
      return VLMPreferenceValue(std::move(v));
    }
    case PLIST_REAL: {
      double v = 0;
      plist_get_real_val(node, &v);
      return VLMPreferenceValue(v);
    }
    case PLIST_BOOLEAN: {
      uint8_t v = 0;
      plist_get_bool_val(node, &v);
      return VLMPreferenceValue(v != 0);
    }
    case PLIST_NONE:
      return std::nullopt;
    default:
      // The parsed tree is freed when vlm_plist_dictionary returns, so the value needs a copy of
      // its own.
      return VLMPreferenceValue(std::make_shared<const VLMPlistNode>(plist_copy(node)));
  }
}

}  // namespace

std::string vlm_plist_xml(const VLMPreferenceDictionary& dictionary) {
  Plist root(plist_new_dict());
  for (const auto& [key, value] : dictionary) {
    // The root takes ownership of the node; an opaque value without a node gives null and is left
    // out.
    if (plist_t node = node_of(value)) plist_dict_set_item(root.get(), key.c_str(), node);
  }
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  std::string text = xml ? std::string(xml, length) : std::string();
  if (xml) plist_to_xml_free(xml);
  return text;
}

std::optional<VLMPreferenceDictionary> vlm_plist_dictionary(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > UINT32_MAX) return std::nullopt;
  plist_t parsed = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
  Plist root(parsed);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;

  VLMPreferenceDictionary dictionary;
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(root.get(), &iter);
  for (;;) {
    char* key = nullptr;
    plist_t node = nullptr;
    plist_dict_next_item(root.get(), iter, &key, &node);
    // A null node marks the end of the walk. The node belongs to the root, while the key is a copy
    // that has to be freed on either path.
    if (!node) {
      std::free(key);
      break;
    }
    if (key) {
      if (auto value = value_of(node)) dictionary.insert_or_assign(key, std::move(*value));
    }
    std::free(key);
  }
  std::free(iter);
  return dictionary;
}
