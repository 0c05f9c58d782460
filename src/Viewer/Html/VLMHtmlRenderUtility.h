// The HTML building blocks of the viewer's pages (also used by the drafts subsystem). Message
// HTML reaches a page only through clean_html or remove_scripts, and both end in the allow-list
// sanitizer (Platform/Html/HtmlSanitizer.h): what they give is safe to put into a page. Every
// text of a message that goes into a page (names, mails, subject, snippet, attachment names) is
// escaped; templates are filled in one pass (Platform/Html/HtmlTemplate.h), so text from a
// message is never searched for our tokens. Inline images are linked on the parsed HTML (an
// attribute value set, the tree written out again), never by changing its text.
//
// The operations that read entities run inside the caller's store transaction.
#pragma once

#include "Store/Entities/VLMEntities.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class VLMAttachmentShadow;

namespace nova::html {
class Document;
class Node;
class TemplateValues;
}

// The cleaned HTML of a message and whether quoted text or a signature was taken out.
struct VLMCleanedHtml {
  std::string html;
  bool has_quote = false;
};

// The content of one message as it goes into a page: its body and its attachment tiles.
struct VLMHtmlRenderResult {
  std::string html;
  bool has_quote = false;
};

// How attachment copies lie in a page's folder. Beside a viewer page every copy lies in a folder
// named by its attachment's page id, so that two messages' "image001.png" stay two files; the
// composer and the signature editor keep their files flat in their own folders.
enum class vlm_attachment_layout { flat, page_folders };

class VLMHtmlRenderUtility {
 public:
  // --- Cleaning ---

  // The message's HTML without scripts and without its head; in a conversation (a thread of two
  // or more messages), or with `show_only_quote`, the first element that each of these
  // selectors finds is taken out, in this order (each logged with its tag when the selection
  // fails):
  //   ".velmora_on" ("velmora_on "), ".gmail_signature" ("gmail_signature "),
  //   ".gmail_quote", "#AppleMailSignature", "#CanarySig", "div[name=messageSignatureSection]"
  //   ("gmail_quote "), "blockquote[type=cite]" ("blockquote ").
  // With `show_only_quote` the result is the elements taken out, in that order (empty when none
  // was); otherwise the rest of the message. `has_quote` tells whether anything was taken out.
  // `allow_remote_content` is the render's: style url()s may then load remote images.
  // Text that is not UTF-8 is logged ("generating html " and the error) and comes back escaped,
  // without a quote. So does mail that nests its elements deeper than the html_max_nesting
  // setting (VLMConfig), which would hold the parser for minutes: it comes back as its text,
  // escaped, after a one-line note that says why.
  static VLMCleanedHtml clean_html(const std::string& html, bool conversation, bool show_only_quote,
                                   bool allow_remote_content);
  // The message's HTML without scripts (its head's other content goes too, in the sanitizer),
  // with the same failure handling.
  static std::string remove_scripts(const std::string& html, bool allow_remote_content);

  // --- Message blocks ---

  // One message of a thread page from BodyTemplateMessage: the flags, the header and the
  // content (message_content without cleaning) after the inline message styles. Remote images
  // show only when `load_remote_images` is 1. Throws the template manager's errors and the
  // content's.
  static std::string message_block(const VLMMessage& message, const std::string& folder, bool visible,
                                   bool can_toggle, bool selected, std::int64_t load_remote_images);
  // The template with the header tokens filled from the message: the labels, the address
  // chips, subject, dates and snippet and, unless `table_header`, the message id, the star, the
  // attachment count and the toggle flag. A null message throws VLMError
  // (data_error.missing_message); a missing chip template the template manager's error.
  static std::string render_header(const VLMMessage& message, const std::string& template_text, bool table_header,
                                   bool can_toggle);
  // The same header as token values, for a template that is filled with further tokens in the
  // same pass.
  static void header_values(const VLMMessage& message, bool table_header, bool can_toggle,
                            nova::html::TemplateValues& values);
  // One copy of the chip template per address, joined without separator. The short form shows
  // the full name when it is not blank, else the mail, else "Unknown"; the full form the name
  // and "<mail>", trimmed.
  static std::string address_chips(const std::vector<VLMAddress>& addresses, const std::string& template_text,
                                   bool short_form);
  // The body (its HTML cleaned, or without scripts, sanitised with `allow_remote_content`, then
  // its inline images linked; else its text) followed by a tile per listed attachment (external
  // 1, with a zguid). A listed attachment whose path cannot be built ends it with that error.
  static VLMHtmlRenderResult message_content(const VLMMessage& message, const std::string& folder,
                                             bool show_only_quote, bool clean, bool allow_remote_content);
  // The text escaped with its line breaks as <br>, in a document of its own.
  static std::string plain_text_to_html(const std::string& text);
  // The same without the document around it, to go inside an element of a page.
  static std::string text_as_html(const std::string& text);

  // --- Inline images and attachment files ---

  // Points the images of the HTML that name an inline attachment by "cid:" at local copies:
  // the referring img's src becomes the copy's image source, or the placeholder
  // "../Assets/spinner.gif" for a file that is missing or not downloaded yet, and its id
  // "ATTACH_<page id>". The HTML is body content as the sanitizer writes it (a draft's with the
  // body tag that keeps the body's attributes); the changed page is written out again in that
  // form, so nothing a message's source or content id holds can become markup. With
  // `copy_files` the stored files are copied into `folder` (as `layout` says) and replaced when
  // their source changed; with `append_unreferenced` an image nothing refers to is appended as a
  // tile (never a part whose type begins with "text"). Never fails: each attachment's failure
  // is logged ("cycling internal attachment ", "missing internal attachment ") and it is left
  // as it was; HTML that cannot be parsed ("link_internal_attachments ") links nothing.
  static std::string link_internal_attachments(const std::string& html, const std::string& folder,
                                               const std::vector<VLMAttachment>& attachments,
                                               bool append_unreferenced, bool copy_files,
                                               vlm_attachment_layout layout = vlm_attachment_layout::flat);
  // The img that refers to the attachment: the first, in document order, whose src is exactly
  // "cid:" + its content id (the text "cid" when it has none), else the first whose src is
  // "cid:" + the stored file's name; nothing when none does or the file's path cannot be built
  // (logged, "look_for_internal_attachment ").
  static nova::html::Node* look_for_internal_attachment(nova::html::Document& page, const VLMAttachment& attachment);
  // The image tile of an attachment, from BodyTemplateMessageImageAttachment. Throws the
  // template manager's errors.
  static std::string image_attachment_tile(const std::string& zguid, const std::string& name,
                                           const std::string& image_source);
  // Copies the attachment's file beside a viewer page: into `folder`/<page id>/<its name>,
  // unless the copy there has the source's size and modification time. True when the file is
  // in the folder; a missing source ("mssing external attachment ") or a failed copy
  // ("copy_image_attach attachment ") logs and answers false.
  static bool copy_image_attach(const VLMAttachmentShadow& attachment, const std::string& folder);

  // --- Names in pages ---

  // "novaattachment://" and the base64 text of the zguid.
  static std::string attachment_link(const std::string& zguid);
  // The zguid as the page names it: every "-" as "_".
  static std::string page_id(const std::string& zguid);
  // Where beside a viewer page the copy of an attachment lies, relative to the page:
  // "<page id>/<safe file name>".
  static std::string page_copy_path(const std::string& zguid, const std::string& name);
  // A relative path as an image source: percent-encoded, slashes kept.
  static std::string image_source(const std::string& relative_path);
  // The placeholder of an image that is not on disk yet.
  static constexpr const char* spinner_source = "../Assets/spinner.gif";
};
