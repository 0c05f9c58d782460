/*
 * Turns the bytes of a TNEF stream into message fields and a list of items. Both entry points end
 * in parse(), which drops the empty attributes, checks the stream, lets libytnef fill tnefStruct_
 * and then reads the sender, subject and date, the body, the attachments and last the message
 * itself. A negative result at the check or the parse stops the rest. Embedded messages get
 * structures of their own, kept in embedded_ beside tnefStruct_, because the items hold bare
 * pointers into them until the destructor frees both.
 */
#include "Formats/Tnef/LibytnefHelper.h"

#include "Formats/SystemLog/VLMFormatLog.h"
#include "Formats/Tnef/LibytnefEmptyFields.h"
#include "Formats/Tnef/LibytnefProperties.h"
#include "Formats/Tnef/LibytnefRtfBody.h"
#include "Formats/Tnef/LibytnefStreamCheck.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace P = LibytnefProperties;

namespace {

constexpr std::size_t max_name_bytes = 255;
constexpr std::size_t interface_id_bytes = 16;  // an embedded message's IID before its stream
constexpr unsigned short file_attachment = 1;   // the rendering record's attachment type

// The C string of a value, bounded by the value and cut to 255 bytes.
std::string_view c_string(std::string_view bytes) {
  return P::untilNul(bytes).substr(0, max_name_bytes);
}

// The same for UTF-8, cut on a character boundary; absent when not UTF-8.
std::optional<std::string> utf8_name(std::string_view bytes) {
  std::string_view name = P::untilNul(bytes);
  if (name.size() > max_name_bytes) {
    // The cut must not split a character. If a two-byte character fills bytes 254 and 255,
    // name[255] is a continuation byte, so end steps back to 254 and the whole character is left
    // out. Reading name[end] is in range because the name is longer than 255 bytes here.
    std::size_t end = max_name_bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    name = name.substr(0, end);
  }
  return P::utf8(name);
}

// The 8-bit sources are tried first, in the order long file name, display name, attachment title.
// A Unicode name then replaces the result if there is a usable one.
std::string attachment_name(Attachment& attachment) {
  std::string_view value;
  // The source is chosen by the presence of the property, not by its content: an empty long file
  // name still keeps the display name and the title from being looked at.
  if (variableLength* name = P::standard(attachment.MAPI, P::tag(P::string8, PR_ATTACH_LONG_FILENAME)))
    value = P::bytes(*name);
  else if (variableLength* display = P::standard(attachment.MAPI, P::tag(P::string8, PR_DISPLAY_NAME)))
    value = P::bytes(*display);
  else
    value = P::bytes(attachment.Title);
  // Stands when the chosen value is empty or does not decode.
  std::string name = "Untitled Attachment";
  if (!c_string(value).empty())
    if (auto text = P::windows1252(c_string(value))) name = std::move(*text);
  variableLength* wide = P::standard(attachment.MAPI, P::tag(P::unicode, PR_ATTACH_LONG_FILENAME));
  if (!wide) wide = P::standard(attachment.MAPI, P::tag(P::unicode, PR_DISPLAY_NAME));
  // A Unicode value that is empty or not UTF-8 leaves the 8-bit name as it was.
  if (wide)
    if (auto text = utf8_name(P::bytes(*wide)); text && !text->empty()) name = std::move(*text);
  return name;
}

// Reads the fields as a time in the local zone of the machine, so the same stream gives different
// instants in different zones.
std::optional<std::chrono::system_clock::time_point> local_date(const dtr& sent) {
  // Year 0 counts as no date. Other impossible fields, such as month 13, make GLib return null
  // below.
  if (sent.wYear == 0) return std::nullopt;
  GDateTime* date = g_date_time_new_local(sent.wYear, sent.wMonth, sent.wDay, sent.wHour, sent.wMinute, sent.wSecond);
  if (!date) return std::nullopt;
  const gint64 unix_seconds = g_date_time_to_unix(date);
  g_date_time_unref(date);
  // The clock counts nanoseconds in 64 bits: a year outside about 1678 to 2262 does not fit.
  using Clock = std::chrono::system_clock;
  // Whole seconds, rounded down, so a value strictly inside the limit can be multiplied up to the
  // clock's unit without overflow.
  const auto limit = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count();
  if (unix_seconds >= limit || unix_seconds <= -limit) return std::nullopt;
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(unix_seconds)));
}

}  // namespace

LibytnefHelper::LibytnefHelper() {
  // Needed for every reader, even one whose file never opened, because the destructor frees this
  // structure whatever happened before.
  TNEFInitialize(&tnefStruct_);
  // Above 0 libytnef writes trace lines, with the message's data, to standard output.
  tnefStruct_.Debug = 0;
}

namespace {

// libytnef's free function leaves out the leading placeholder record, which holds what a stream
// gives for an attachment before its first one begins.
void free_message(TNEFStruct& message) {
  TNEFFree(&message);
  TNEFFreeAttachment(&message.starting_attach);
}

}  // namespace

// The items are destroyed after this body has run, when their pointers already dangle; that is
// harmless only as long as no item's destructor touches the message or attachment it points to.
LibytnefHelper::~LibytnefHelper() {
  for (auto& message : embedded_) free_message(*message);
  free_message(tnefStruct_);
}

std::unique_ptr<LibytnefHelper> LibytnefHelper::initWithFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<LibytnefHelper> reader(new LibytnefHelper());
    reader->parseResult_ = YTNEF_CANNOT_INIT_DATA;
    return reader;
  }
  // The temporary string lives only until this call returns, which is enough because parse() keeps
  // its own copy in bytes_.
  return initWithData(std::string(std::istreambuf_iterator<char>(in), {}));
}

std::unique_ptr<LibytnefHelper> LibytnefHelper::initWithData(std::string_view bytes) {
  std::unique_ptr<LibytnefHelper> reader(new LibytnefHelper());
  reader->parse(bytes);
  return reader;
}

// Runs once, on a new reader. The stream must be in bytes_ before libytnef sees it, since the
// parser is handed a pointer to that member's buffer and not to the caller's bytes.
void LibytnefHelper::parse(std::string_view bytes) {
  LibytnefEmptyFields::Stripped stripped = LibytnefEmptyFields::strip(bytes);
  bytes_ = std::move(stripped.stream);
  emptyFiles_ = std::move(stripped.emptyFiles);
  // The check sees the stripped stream, the same bytes that libytnef gets. A refusal returns
  // before tnefStruct_ is touched, so it stays as initialized.
  parseResult_ = LibytnefStreamCheck::check(bytes_);
  if (parseResult_ < 0) return;
  parseResult_ = TNEFParseMemory(reinterpret_cast<BYTE*>(bytes_.data()), static_cast<long>(bytes_.size()), &tnefStruct_);
  if (parseResult_ < 0) return;
  readMessage();
  readBody();
  readAttachments();
  const std::string kind = P::messageClass(tnefStruct_);
  // Comes after readAttachments() so that the message's own item is the last in the list. Any
  // class without an item, ordinary mail among them, is only logged.
  if (!appendNestedItem(&tnefStruct_, kind)) VLMFormatLog::error("messageClass = " + kind);
}

void LibytnefHelper::readMessage() {
  // The Unicode address is a fallback for a missing sender field only. A field that is there but
  // does not decode leaves from_ absent.
  if (tnefStruct_.from.size >= 1)
    from_ = P::windows1252(P::untilNul(P::bytes(tnefStruct_.from)));
  else if (variableLength* sender = P::standard(tnefStruct_.MapiProperties, P::tag(P::unicode, PR_SENDER_EMAIL_ADDRESS)))
    from_ = P::utf8(P::untilNul(P::bytes(*sender)));
  if (tnefStruct_.subject.size >= 1) subject_ = P::windows1252(P::untilNul(P::bytes(tnefStruct_.subject)));
  date_ = local_date(tnefStruct_.dateSent);
}

void LibytnefHelper::readBody() {
  MAPIProps& props = tnefStruct_.MapiProperties;
  // An RTF property settles the matter: the return below skips the HTML even if the RTF gives no
  // text.
  if (variableLength* rtf = P::standard(props, P::tag(P::binary, PR_RTF_COMPRESSED))) {
    body_ = LibytnefRtfBody::plainText(*rtf);
    return;
  }
  if (variableLength* html = P::standard(props, P::tag(P::binary, 0x1013))) {
    // Set before the conversion, so a failed one leaves the flag true and bodyHTML_ an empty
    // string, not an absent one.
    bodyIsHTML_ = true;
    const std::string_view bytes = P::bytes(*html);
    gsize written = 0;
    // Each byte is taken as one ISO-8859-1 character, so 0xE9 becomes the two bytes C3 A9. The
    // length comes from written, which keeps any NUL inside the text.
    gchar* text = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "ISO-8859-1", nullptr, &written,
                            nullptr);
    bodyHTML_ = text ? std::string(text, written) : std::string();
    g_free(text);
  }
}

void LibytnefHelper::readAttachments() {
  // Counts every attachment, also those skipped by continue, because emptyFiles_ holds positions
  // among all of them: an entry of 1 means the second, whatever its type.
  std::size_t index = 0;
  for (Attachment* attachment = tnefStruct_.starting_attach.next; attachment; attachment = attachment->next, ++index) {
    if (attachment->RenderData.atyp != file_attachment) continue;
    const bool emptyFile = std::find(emptyFiles_.begin(), emptyFiles_.end(), index) != emptyFiles_.end();
    // The order of the tests matters. Data makes a file item, a data attribute known to be empty
    // makes one of size 0, and only an attachment with neither is searched for embedded messages.
    if (attachment->FileData.size > 0 && attachment->FileData.data) {
      fileItems_.push_back(
          std::make_unique<LibytnefFileItem>(attachment, attachment_name(*attachment), attachment->FileData.size));
    } else if (emptyFile) {
      fileItems_.push_back(std::make_unique<LibytnefFileItem>(attachment, attachment_name(*attachment), 0));
    } else if (attachment->MAPI.count >= 1) {
      readEmbeddedMessages(*attachment);
    }
  }
}

void LibytnefHelper::readEmbeddedMessages(Attachment& attachment) {
  for (DWORD i = 0; i < attachment.MAPI.count && attachment.MAPI.properties; ++i) {
    MAPIProperty& property = attachment.MAPI.properties[i];
    if (PROP_TYPE(property.id) != P::object || property.count < 1 || !property.data) continue;
    const std::string_view value = P::bytes(property.data[0]);
    // There must be 20 bytes, the 16 of the interface id and 4 for the signature, or the copy
    // below would read past the value.
    if (value.size() < interface_id_bytes + 4) continue;
    std::string_view stream = value.substr(interface_id_bytes);
    DWORD signature = 0;
    // Copied because the stream may start at an address not aligned for a DWORD.
    std::memcpy(&signature, stream.data(), sizeof signature);
    // TNEFCheckForSignature gives 0 for a match. The stream check comes before the parse, as it
    // does for the outer stream.
    if (TNEFCheckForSignature(signature) != 0 || LibytnefStreamCheck::check(stream) < 0) continue;
    auto message = std::make_unique<TNEFStruct>();
    TNEFInitialize(message.get());
    message->Debug = 0;
    // libytnef reads in place and copies what it keeps; the value outlives the parse.
    const int result = TNEFParseMemory(property.data[0].data + interface_id_bytes, static_cast<long>(stream.size()),
                                       message.get());
    // Stored before the result is looked at, so the destructor frees a failed parse too. The
    // structure is on the heap and stays in place when the vector grows, which keeps the items'
    // pointers valid.
    embedded_.push_back(std::move(message));
    TNEFStruct* parsed = embedded_.back().get();
    const std::string kind = P::messageClass(*parsed);
    if (result < 0 || kind.empty()) continue;
    // Contacts and tasks are logged too; only appointments are not.
    const bool appointment = kind == "IPM.Appointment" || kind == "IPM.Microsoft Schedule.MtgReq";
    if (!appendNestedItem(parsed, kind) || !appointment) VLMFormatLog::error("messageClass = " + kind);
  }
}

// The class must match exactly: "IPM.Contact.Custom" is no contact here. The item made writes its
// text at once, so the message must be fully parsed by now.
bool LibytnefHelper::appendNestedItem(TNEFStruct* message, std::string_view kind) {
  if (kind == "IPM.Contact")
    fileItems_.push_back(std::make_unique<LibytnefNestedContactItem>(message));
  else if (kind == "IPM.Task")
    fileItems_.push_back(std::make_unique<LibytnefNestedTaskItem>(message));
  else if (kind == "IPM.Appointment" || kind == "IPM.Microsoft Schedule.MtgReq")
    fileItems_.push_back(std::make_unique<LibytnefNestedAppointmentItem>(message));
  else
    return false;
  return true;
}
