#include "Formats/Calendar/XbICParser.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstring>

namespace {

struct Source {
  const char* next;
  const char* end;
  const char* last_line_feed;  // the last "\n" of the text, or null
};

// libical's line reader: the next line with its "\n", at most size - 1 characters at a time; once
// no "\n" is left, lines end at "\r", which is given as "\n".
char* read_line(char* out, std::size_t size, void* data) {
  auto& source = *static_cast<Source*>(data);
  if (source.next == source.end || size < 2) return nullptr;
  const char* limit = source.next + std::min<std::size_t>(size - 1, source.end - source.next);
  const bool line_feeds_left = source.last_line_feed && source.next <= source.last_line_feed;
  const char* stop = std::find(source.next, limit, line_feeds_left ? '\n' : '\r');
  const std::size_t length = (stop == limit ? limit : stop + 1) - source.next;
  std::memcpy(out, source.next, length);
  if (stop != limit && !line_feeds_left) out[length - 1] = '\n';
  out[length] = '\0';
  source.next += length;
  return out;
}

// A line libical's parser passes over without a change of state.
bool is_blank(const char* line) {
  for (; *line; ++line)
    if (*line != ' ' && *line != '\n' && *line != '\t') return false;
  return true;
}

// What icalparser_parse does with each finished top-level component.
icalcomponent* add_root(icalcomponent* root, icalcomponent* component) {
  if (!root) return component;
  if (icalcomponent_isa(root) != ICAL_XROOT_COMPONENT) {
    icalcomponent* container = icalcomponent_new(ICAL_XROOT_COMPONENT);
    icalcomponent_add_component(container, root);
    root = container;
  }
  icalcomponent_add_component(root, component);
  return root;
}

}  // namespace

XbICParser::Result XbICParser::parse(std::string_view text, std::size_t nesting_limit) {
  text = text.substr(0, text.find('\0'));
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::size_t last = text.rfind('\n');
  Source source{text.data(), text.data() + text.size(), last == std::string_view::npos ? nullptr : text.data() + last};

  icalparser* parser = icalparser_new();
  if (!parser) return {};
  icalparser_set_gen_data(parser, &source);
  const icalerrorstate saved = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
  icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);

  Result result;
  std::size_t open = 0;
  while (char* line = icalparser_get_line(parser, read_line)) {
    const bool blank = is_blank(line);
    icalcomponent* component = icalparser_add_line(parser, line);
    icalmemory_free_buffer(line);
    if (!blank) {
      switch (icalparser_get_state(parser)) {
        case ICALPARSER_BEGIN_COMP: ++open; break;
        case ICALPARSER_END_COMP:
          if (open > 0) --open;
          break;
        case ICALPARSER_SUCCESS: open = 0; break;
        default: break;  // a property, or an END with nothing open
      }
    }
    if (component) result.root = add_root(result.root, component);
    if (open > nesting_limit) {
      result.too_deep = true;
      break;
    }
  }

  icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, saved);
  // The components still open are not yet inside one another: the parser frees each alone.
  icalparser_free(parser);
  if (result.too_deep && result.root) {
    icalcomponent_free(result.root);
    result.root = nullptr;
  }
  return result;
}
