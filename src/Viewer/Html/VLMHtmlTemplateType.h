// The templates of the viewer's pages, the composer's editor and the signature editor. A kind's
// name is its resource's base name: the template is "<name>.html", its dark style sheet
// "<name>Dark.css".
#pragma once

#include <string_view>

enum class html_template_type : int {
  BodyTemplateNoMessageSelected = 0,     // the empty page
  BodyTemplateMessage = 1,               // one message block of a thread page
  BodyTemplateTable = 2,                 // the thread page
  BodyTemplateTableLabel = 3,            // a label chip of the thread page
  BodyTemplateMultiMessage = 4,          // several threads selected
  BodyTemplateInboxZero = 5,             // the empty inbox
  BodyTemplateMessageAttachment = 6,     // an attachment tile
  BodyTemplateMessageAddress = 7,        // a short address chip
  BodyTemplateMessageHeaderAddress = 8,  // an address chip of the expanded header
  BodyTemplateMessageImageAttachment = 9,  // an image tile
  BodyTemplateTableExpand = 10,          // the hidden messages of a thread, put in on request
  BodyTemplateCollection = 11,           // the single-message page
  BodyTemplatePrintMessage = 12,         // one message of the print page
  BodyTemplatePrintTable = 13,           // the print page
  ComposerMac = 14,                      // the composer's and the signature editor's page
  ComposeriOs = 15,                      // kept for its name; nothing loads it
};

inline constexpr int html_template_type_count = 16;

std::string_view html_template_name(html_template_type kind);
