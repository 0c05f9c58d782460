// The preference dictionary as a property list: XML written with libplist (readable by
// plistutil and the platform's own tools); XML or binary accepted on reading.
#pragma once

#include "Core/Preferences/VLMPreferenceValue.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

using VLMPreferenceDictionary = std::map<std::string, VLMPreferenceValue>;

// The XML property list of a dictionary (integers as <integer>, texts as <string>, the
// other kinds in their own forms).
std::string vlm_plist_xml(const VLMPreferenceDictionary& dictionary);

// The entries of a property list whose root is a dictionary; none when the bytes are no
// property list or its root is something else.
std::optional<VLMPreferenceDictionary> vlm_plist_dictionary(std::string_view bytes);
