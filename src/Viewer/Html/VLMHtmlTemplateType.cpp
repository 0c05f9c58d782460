/*
 * Turns a template kind into its resource base name by a table lookup.
 */
#include "Viewer/Html/VLMHtmlTemplateType.h"

namespace {

// Order must follow the enum's values: kind 7 reads the eighth entry, BodyTemplateMessageAddress.
// A name left out would shift the later ones and leave the last empty.
constexpr std::string_view names[html_template_type_count] = {
    "BodyTemplateNoMessageSelected",    "BodyTemplateMessage",
    "BodyTemplateTable",                "BodyTemplateTableLabel",
    "BodyTemplateMultiMessage",         "BodyTemplateInboxZero",
    "BodyTemplateMessageAttachment",    "BodyTemplateMessageAddress",
    "BodyTemplateMessageHeaderAddress", "BodyTemplateMessageImageAttachment",
    "BodyTemplateTableExpand",          "BodyTemplateCollection",
    "BodyTemplatePrintMessage",         "BodyTemplatePrintTable",
    "ComposerMac",                      "ComposeriOs"};

}  // namespace

std::string_view html_template_name(html_template_type kind) { return names[static_cast<int>(kind)]; }
