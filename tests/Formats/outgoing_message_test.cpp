// The bytes of stored drafts, read back with GMime: header fields, the shape of the bodies and
// parts, the Gmail API message, and the data operation of the drafts chain.
#include "Core/Operations/VLMDataOperation.h"
#include "Formats/Mime/VLMCreateMimeDataOperation.h"
#include "Formats/Mime/VLMMimeUtility.h"
#include "Formats/support/DraftFixture.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Platform/Google/Base64Url.h"
#include "support/LogCapture.h"
#include "support/MimeTree.h"

#include <filesystem>
#include <functional>
#include <set>

using nova::data::Transaction;
using nova::mail::MimeMessage;
using nova::mail::MimePart;

namespace {

// Counts matches in the whole text. The search resumes one character after each hit, so
// overlapping matches would count too.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The leaves of a part, in order.
std::vector<MimePart> leaves(const MimePart& part) {
  // A part that holds no others is its own leaf, which ends the recursion. Multiparts add their
  // children's leaves and not themselves, so tests can index the result by position in the
  // message.
  if (!part.is_multipart()) return {part};
  std::vector<MimePart> found;
  for (const MimePart& child : part.sub_parts())
    for (const MimePart& leaf : leaves(child)) found.push_back(leaf);
  return found;
}

class OutgoingMessageTest : public VLMDraftFixture {};

TEST_F(OutgoingMessageTest, TheMessageIdIsWrittenOnceInBracketsAndAMissingOneIsNewAtEachBuild) {
  // Both stored forms must give the same header: brackets are added when missing and not doubled
  // when present.
  for (const char* stored : {"<a1@x.org>", "a1@x.org"}) {
    SCOPED_TRACE(stored);
    stack->perform_sync([&](Transaction& t) {
      VLMLocalMessage draft = make_draft(t);
      draft.set_messageId(message_id(t, stored));
      const VLMMimeData data = build(draft);
      EXPECT_EQ(parsed(data).header("Message-ID"), "<a1@x.org>");
      // Counted in the raw bytes, since header() returns one value and would not show a second
      // Message-ID field.
      EXPECT_EQ(occurrences(data.bytes, "a1@x.org"), 1u);
    });
  }
  // Without a record, or with a record without text, every build makes its own id.
  for (const bool with_record : {false, true}) {
    SCOPED_TRACE(with_record);
    stack->perform_sync([&](Transaction& t) {
      VLMLocalMessage draft = make_draft(t);
      if (with_record) draft.set_messageId(message_id(t, std::nullopt));
      std::set<std::string> ids;
      for (int build_number = 0; build_number < 3; ++build_number) {
        const std::optional<std::string> id = parsed(build(draft)).header("Message-ID");
        // An ASSERT inside this lambda leaves the lambda and not the test, which protects the
        // dereferences below.
        ASSERT_TRUE(id);
        EXPECT_TRUE(id->starts_with("<") && id->ends_with("@x.org>")) << *id;
        ids.insert(*id);
      }
      // The set drops duplicates, so a size of 3 means the three builds gave three different ids.
      EXPECT_EQ(ids.size(), 3u);
      EXPECT_EQ(static_cast<bool>(draft.messageId()), with_record) << "the draft is not changed";
      if (with_record) {
        EXPECT_EQ(draft.messageId().messageId(), std::nullopt);
      }
    });
  }
}

TEST_F(OutgoingMessageTest, ThreadingHeadersListTheStoredIdsInBrackets) {
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage draft = make_draft(t);
    // The middle record has no text and must vanish without leaving a gap or empty brackets. The
    // last one is stored bare and gains its brackets in the header.
    draft.set_inReplyTo({message_id(t, "<p1@x.org>"), message_id(t, std::nullopt), message_id(t, "p2@y.org")});
    draft.set_references({message_id(t, "r1@x.org")});
    const MimeMessage message = parsed(build(draft));
    EXPECT_EQ(message.header("In-Reply-To"), "<p1@x.org> <p2@y.org>");
    EXPECT_EQ(message.header("References"), "<r1@x.org>");

    // With no stored ids the fields must be absent altogether, not present and empty.
    VLMLocalMessage fresh = make_draft(t);
    const VLMMimeData data = build(fresh);
    EXPECT_EQ(fields_named(data, "In-Reply-To"), 0u);
    EXPECT_EQ(fields_named(data, "References"), 0u);
  });
}

TEST_F(OutgoingMessageTest, RecipientsWithoutMailAreLeftOutAndHeaderTextsCannotAddFields) {
  nova::test::LogCapture log;
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage draft = make_draft(t);
    draft.set_subject(std::string("Re: a\r\nBcc: x@y.z"));
    // Three kinds of recipient: name and mail, name without mail, and mail alone. The second is
    // dropped with a warning, and the third is written as a bare address.
    draft.set_to({address(t, "Bob Lee", "bob@x.org"), address(t, "No Mail", std::nullopt), address(t, {}, "carol@x.org")});
    draft.set_cc({address(t, "Eve\r\nX-Injected: 1", "eve@x.org")});
    draft.set_replyTo({address(t, {}, "replies@x.org")});
    const VLMMimeData data = build(draft);
    const MimeMessage message = parsed(data);
    EXPECT_EQ(message.header("From"), "Ann Sender <ann@x.org>");
    EXPECT_EQ(message.header("To"), "Bob Lee <bob@x.org>, carol@x.org");
    // The colon is a special character in a display name, so the name goes out in quotes.
    EXPECT_EQ(message.header("Cc"), "\"Eve  X-Injected: 1\" <eve@x.org>");
    EXPECT_EQ(message.header("Reply-To"), "replies@x.org");
    EXPECT_EQ(message.subject(), "Re: a  Bcc: x@y.z");
    EXPECT_EQ(fields_named(data, "Subject"), 1u);
    // fields_named looks at the start of header lines, so the "Bcc:" that remains inside the
    // subject's text does not count as a field.
    EXPECT_EQ(fields_named(data, "Bcc"), 0u);
    EXPECT_EQ(fields_named(data, "X-Injected"), 0u);

    // A second draft, because the first must show that no Bcc field appears when none was set.
    VLMLocalMessage blind = make_draft(t);
    blind.set_bcc({address(t, "Dan", "dan@x.org")});
    const VLMMimeData blind_data = build(blind);
    EXPECT_EQ(parsed(blind_data).header("Bcc"), "Dan <dan@x.org>") << "Bcc is in the bytes";
    EXPECT_EQ(fields_named(blind_data, "To"), 0u);
  });
  // The capture spans both builds, and just the "No Mail" address lacks a mail, so one warning is
  // expected.
  EXPECT_EQ(occurrences(log.text(), "builder_address address without mail VLMAddress "), 1u) << log.text();
}

TEST_F(OutgoingMessageTest, TextHtmlAPastedPictureAndAFileGiveMixedAlternativeAndRelated) {
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage draft = make_draft(t);
    draft.set_text(std::string("Hello"));
    draft.set_html(std::string("<p>Hello</p><img src=\"VUDO_ASSET_KEY/pasted.png\" alt=p>"));
    // External 0 with a content id makes the picture an inline part beside the HTML; external 1
    // makes the PDF an attached file in the outer multipart.
    attachment(t, draft, "pasted.png", 0, "img1", png_bytes);
    attachment(t, draft, "report.pdf", 1, std::nullopt, pdf_bytes);
    const VLMMimeData data = build(draft);
    const MimeMessage message = parsed(data);
    // The nesting follows use: related holds the HTML with the picture it shows, alternative
    // offers that or the plain text, and mixed adds the file beside both.
    EXPECT_EQ(nova::test::mime_tree(message),
              "multipart/mixed(multipart/alternative(text/plain,multipart/related(text/html,image/png)),"
              "application/pdf)");
    // In order, the leaves are the plain text, the HTML, the picture and the PDF. The size check
    // guards the indexing that follows.
    const std::vector<MimePart> parts = leaves(*message.body());
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].content(), "Hello");
    // The src now names the picture's content id. The HTML has been through the parser, which
    // added the page shell and quoted the alt value.
    EXPECT_EQ(parts[1].content(),
              "<html><head></head><body><p>Hello</p><img src=\"cid:img1\" alt=\"p\"></body></html>");
    EXPECT_EQ(parts[2].content_id(), "img1");
    EXPECT_FALSE(parts[2].is_attachment());
    EXPECT_EQ(parts[2].content(), png_bytes);
    EXPECT_NE(data.bytes.find("Content-Disposition: inline"), std::string::npos);
    // In the bytes the id stands in brackets, while content_id() gives it without them.
    EXPECT_NE(data.bytes.find("Content-Id: <img1>"), std::string::npos);
    EXPECT_TRUE(parts[3].is_attachment());
    EXPECT_EQ(parts[3].filename(), "report.pdf");
    EXPECT_EQ(parts[3].content(), pdf_bytes);
  });
}

TEST_F(OutgoingMessageTest, PartsThatCannotGoAreLeftOutAndTheBuildGoesOn) {
  nova::test::LogCapture log;
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage draft = make_draft(t);
    draft.set_text(std::string("See the pictures"));
    // Each img names one of the files below, so the HTML that comes out shows which pictures were
    // linked and which kept their src.
    draft.set_html(std::string("<img src=\"tool.exe\"><img src=\"a.png\"><img src=\"nocid.png\"><img src=\"sig.png\">"));
    attachment(t, draft, "tool.exe", 0, "exe1", "MZ");           // inline and forbidden
    attachment(t, draft, "setup.exe", 1, std::nullopt, "MZ");    // attached files are not checked
    attachment(t, draft, "nocid.png", 0, "", png_bytes);         // neither inline nor attached
    signature_picture(t, draft, "sig.png", 0, "sig1");
    signature_picture(t, draft, "logo.png", 1, "sig2");           // signature files are never attached
    // Stored after the signature's picture on purpose: a1 still has to come before sig1, so the
    // order does not follow the order of creation.
    attachment(t, draft, "a.png", 0, "a1", png_bytes);
    const VLMMimeData data = build(draft);
    const MimeMessage message = parsed(data);
    const std::vector<MimePart> parts = leaves(*message.body());
    // What remains is the plain text, the HTML, a.png, sig.png and setup.exe. The files tool.exe,
    // nocid.png and logo.png have no part.
    ASSERT_EQ(parts.size(), 5u);
    // The type of setup.exe is taken from the parsed part instead of being fixed here, so the tree
    // tests its place and not its type.
    EXPECT_EQ(nova::test::mime_tree(message),
              "multipart/mixed(multipart/alternative(text/plain,multipart/related(text/html,image/png,image/png)),"
              + parts[4].mime_type().value_or("?") + ")");
    // The sources of the two pictures left out, tool.exe and nocid.png, stay as written, because a
    // cid link would point at no part.
    EXPECT_EQ(parts[1].content(),
              "<html><head></head><body><img src=\"tool.exe\"><img src=\"cid:a1\"><img src=\"nocid.png\">"
              "<img src=\"cid:sig1\"></body></html>");
    EXPECT_EQ(parts[2].content_id(), "a1") << "the draft's own pictures come first";
    EXPECT_EQ(parts[3].content_id(), "sig1");
    EXPECT_EQ(parts[4].filename(), "setup.exe");
  });
  const std::string text = log.text();
  EXPECT_EQ(occurrences(text, "forbidden attachment tool.exe"), 1u) << text;
}

TEST_F(OutgoingMessageTest, APartWhoseFileCannotBeReadFailsTheBuildAndNamesTheFile) {
  struct Case {
    const char* what;
    // Returns the record it made, so that the test can find its file to remove and its name to
    // look for in the error.
    std::function<VLMAttachment(Transaction&, VLMLocalMessage&)> add;
  };
  const Case cases[] = {
      {"an attached file", [&](Transaction& t, VLMLocalMessage& d) { return attachment(t, d, "gone.pdf", 1, std::nullopt, pdf_bytes); }},
      {"a picture of the body", [&](Transaction& t, VLMLocalMessage& d) { return attachment(t, d, "gone.png", 0, "g1", png_bytes); }},
      {"a picture of the signature", [&](Transaction& t, VLMLocalMessage& d) { return signature_picture(t, d, "gone.png", 0, "s1"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so the count at the end of the loop covers that case alone.
    nova::test::LogCapture log;
    stack->perform_sync([&](Transaction& t) {
      VLMLocalMessage draft = make_draft(t);
      draft.set_html(std::string("<p>See</p><img src=\"gone.png\">"));
      // This file stays readable, so the build must fail even though another attachment could have
      // gone out.
      attachment(t, draft, "kept.pdf", 1, std::nullopt, pdf_bytes);
      const VLMAttachment gone = c.add(t, draft);
      // The record stays and still leads to this path, so the build finds the file missing when it
      // tries to read it.
      std::filesystem::remove(VLMPathUtility::get_attachment_path(gone));
      // Caught by hand because the text of the error matters too. An exception of another type is
      // not caught here and fails the test.
      try {
        build(draft);
        ADD_FAILURE() << "built without the file";
      } catch (const VLMError& error) {
        EXPECT_NE(error.localized_description().find(gone.name().value_or("?")), std::string::npos)
            << error.localized_description();
      }
      // The file is still gone, so this passes only if the build does not need it.
      EXPECT_NO_THROW(build(draft, 0)) << "a build without attachments reads no file";
    });
    // Two builds ran but one failed read is logged, which shows that the build without attachments
    // did not try the file.
    EXPECT_EQ(occurrences(log.text(), "make_mime_attachment cannot read file"), 1u) << log.text();
  }
}

TEST_F(OutgoingMessageTest, WithoutAttachmentsTheParsersHtmlStillGoesOut) {
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage draft = make_draft(t);
    // The b element is left open on purpose. The parser closes it with the first paragraph and
    // opens it again in the second, so the repaired markup in the result shows that the parsed
    // page is what goes out.
    draft.set_html(std::string("<P>Hi <b>there<img src=\"VUDO_ASSET_KEY/pasted.png\"></P><p>second"));
    attachment(t, draft, "pasted.png", 0, "img1", png_bytes);
    attachment(t, draft, "report.pdf", 1, std::nullopt, pdf_bytes);
    const MimeMessage message = parsed(build(draft, 0));
    // Neither related nor mixed appears, although the draft has a picture and a file in the store.
    EXPECT_EQ(nova::test::mime_tree(message), "multipart/alternative(text/plain,text/html)");
    const std::vector<MimePart> parts = leaves(*message.body());
    EXPECT_EQ(parts[0].content(), "Hi there\r\nsecond") << "a draft without text gets its HTML's text";
    // The src keeps its VUDO_ASSET_KEY/ prefix: with no picture part in the message, a cid link
    // would have nothing to point at.
    EXPECT_EQ(parts[1].content(),
              "<html><head></head><body><p>Hi <b>there<img src=\"VUDO_ASSET_KEY/pasted.png\"></b></p>"
              "<p><b>second</b></p></body></html>");
  });
}

TEST_F(OutgoingMessageTest, NonAsciiSubjectsAndFileNamesComeBackEqual) {
  // The literal is split before "e" because a hex escape takes in as many hex digits as follow it,
  // and "\x9Fe" would be read as one value. The 60 trailing letters make the subject too long for
  // one usual header line, so folding is covered too.
  const std::string subject = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE2\x98\x83 " + std::string(60, 'x');
  const std::string file_name = "R\xC3\xA9sum\xC3\xA9 \xE2\x98\x83 tr\xC3\xA8s long nom de fichier.pdf";
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage draft = make_draft(t);
    draft.set_subject(subject);
    draft.set_text(std::string("Caf\xC3\xA9"));
    // Changes the sender's account record through the draft; the From header takes its name from
    // there.
    draft.sender().set_name(std::string("Zo\xC3\xAB"));
    attachment(t, draft, file_name, 1, std::nullopt, pdf_bytes);
    const VLMMimeData data = build(draft);
    // The text before the first blank line is the message's own header, not the headers of its
    // parts. The bytes are read as unsigned char because a signed char above 0x7F would be
    // negative and pass the comparison.
    for (unsigned char c : data.bytes.substr(0, data.bytes.find("\r\n\r\n"))) ASSERT_LT(c, 0x80) << "headers are ASCII";
    const MimeMessage message = parsed(data);
    EXPECT_EQ(message.subject(), subject);
    EXPECT_EQ(message.header("From"), "Zo\xC3\xAB <ann@x.org>");
    const std::vector<MimePart> parts = leaves(*message.body());
    // With no HTML set there is no HTML part, just the plain text and the PDF.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].content(), "Caf\xC3\xA9");
    EXPECT_EQ(parts[0].charset(), "utf-8");
    EXPECT_EQ(parts[1].filename(), file_name);
  });
}

TEST_F(OutgoingMessageTest, ARawMessageCarriesTheBytesAndARepliesThread) {
  // These bytes make plain base64 use both characters that the web-safe form replaces. The line
  // feed, 0xFF and 0xFE fall into one group of three, which is "Cv/+" in plain base64 and "Cv_-"
  // in the web-safe form.
  const VLMMimeData data{"From: ann@x.org\r\n\r\n\xFF\xFE body"};
  struct Case {
    composer_type type;
    bool has_thread;
  };
  // All four drafts have a thread, so the composer type alone decides whether its id is sent:
  // replies carry it, forwards and new messages do not.
  for (const Case c : {Case{composer_type::reply, true}, Case{composer_type::reply_all, true},
                       Case{composer_type::forward, false}, Case{composer_type::new_message, false}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    VLMLocalMessageShadow draft;
    draft.c_type = c.type;
    draft.thread = std::make_shared<VLMThreadShadow>();
    draft.thread->gmail_thread_id = "18c2f0a1b2c3d4e5";
    const VLMGmailRawMessage message = VLMMimeUtility::gmail_raw_message(draft, data);
    ASSERT_TRUE(message.raw);
    EXPECT_EQ(message.raw->find_first_of("+/"), std::string::npos);
    EXPECT_EQ(nova::google::base64url_decode(*message.raw), data.bytes);
    EXPECT_EQ(message.threadId, c.has_thread ? std::optional<std::string>("18c2f0a1b2c3d4e5") : std::nullopt);
  }
  VLMLocalMessageShadow without_thread;
  without_thread.c_type = composer_type::reply;
  // Empty bytes give no raw value rather than an empty string, and a reply without a thread gives
  // no thread id instead of failing.
  EXPECT_EQ(VLMMimeUtility::gmail_raw_message(without_thread, VLMMimeData{}).raw, std::nullopt);
  EXPECT_EQ(VLMMimeUtility::gmail_raw_message(without_thread, VLMMimeData{}).threadId, std::nullopt);
}

// Runs the operation on a real queue. The test hands it a draft but no store, so the fixture's
// stack is made the default one for the length of each test.
class CreateMimeDataOperationTest : public VLMDraftFixture {
 protected:
  void SetUp() override {
    // The base goes first because `stack` is read right after it.
    VLMDraftFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
  }
  void TearDown() override {
    // Cleared before the base tears down, so that the default does not outlast the fixture's
    // store.
    nova::data::Stack::set_default_stack(nullptr);
    VLMDraftFixture::TearDown();
  }

  // A stored draft, changed by `edit` in the transaction that makes it.
  std::shared_ptr<VLMLocalMessageShadow> stored_draft(const std::function<void(Transaction&, VLMLocalMessage&)>& edit) {
    auto shadow = std::make_shared<VLMLocalMessageShadow>();
    stack->perform_sync([&](Transaction& t) {
      VLMLocalMessage draft = make_draft(t);
      edit(t, draft);
      // What leaves the transaction is a reference to the stored draft, not the draft object. A
      // later transaction resolves it again with in(t), and by then the draft may have been
      // deleted.
      shadow->local_message = VLMShadowRef<VLMLocalMessage>(draft);
    });
    return shadow;
  }

  std::shared_ptr<VLMCreateMimeDataOperation> run(std::shared_ptr<VLMLocalMessageShadow> draft,
                                                  std::int16_t include_attachments = 1) {
    auto op = std::make_shared<VLMCreateMimeDataOperation>();
    // Both inputs are set before the operation is queued, since it may start as soon as it is
    // added.
    op->draft = std::move(draft);
    op->include_attachments = include_attachments;
    queue.add_operation(op);
    // Blocks until the operation is done, so callers can read error() and typed_result() at once.
    op->wait_until_finished();
    return op;
  }

  nova::OperationQueue queue{"create-mime-test"};
};

TEST_F(CreateMimeDataOperationTest, BuildsTheStoredDraftsBytes) {
  const auto shadow = stored_draft([&](Transaction& t, VLMLocalMessage& draft) {
    draft.set_subject(std::string("Stored"));
    draft.set_html(std::string("<p>x<img src=\"pasted.png\">"));
    attachment(t, draft, "pasted.png", 0, "img1", png_bytes);
  });
  // run() moves from its own copy of the pointer, so the same shadow can be used again for the
  // second run below.
  const auto with = run(shadow);
  ASSERT_FALSE(with->error()) << with->error()->text();
  ASSERT_TRUE(with->typed_result());
  const MimeMessage message = parsed(*with->typed_result());
  EXPECT_EQ(message.subject(), "Stored");
  // No mixed layer appears because the draft has no attached file, and the plain text part is
  // there although just the HTML was set.
  EXPECT_EQ(nova::test::mime_tree(message), "multipart/alternative(text/plain,multipart/related(text/html,image/png))");

  const auto without = run(shadow, 0);
  ASSERT_TRUE(without->typed_result());
  EXPECT_EQ(nova::test::mime_tree(parsed(*without->typed_result())), "multipart/alternative(text/plain,text/html)");
}

TEST_F(CreateMimeDataOperationTest, FailsWithTheErrorOfWhatIsMissing) {
  const auto not_utf8 = run(stored_draft([](Transaction&, VLMLocalMessage& draft) {
    // 0xE9 announces a multi-byte UTF-8 sequence, but the "<" that follows cannot continue one.
    // The failure comes back as an error in the "html" domain with no result beside it.
    draft.set_html(std::string("<p>caf\xE9</p>"));
  }));
  ASSERT_TRUE(not_utf8->error());
  EXPECT_EQ(not_utf8->error()->domain(), "html");
  EXPECT_NE(not_utf8->error()->text().find("not UTF-8"), std::string::npos) << not_utf8->error()->text();
  EXPECT_FALSE(not_utf8->typed_result());

  EXPECT_TRUE(run(nullptr)->error()->is(draft_error::missing_draft));
  const auto gone = stored_draft([](Transaction&, VLMLocalMessage&) {});
  // Deleted in a second transaction, after the shadow was made, so the shadow exists but its
  // reference leads nowhere. That must give the same error as having no shadow at all.
  stack->perform_sync([&](Transaction& t) { t.delete_object(gone->local_message.in(t).object()); });
  EXPECT_TRUE(run(gone)->error()->is(draft_error::missing_draft));

  // An empty VLMAccount takes the sender away, which is reported as a missing account. Below, the
  // account stays and loses its mail, and that is a different error.
  const auto no_sender = stored_draft([](Transaction&, VLMLocalMessage& draft) { draft.set_sender(VLMAccount()); });
  EXPECT_TRUE(run(no_sender)->error()->is(data_error::missing_account));
  const auto no_mail = stored_draft([](Transaction&, VLMLocalMessage& draft) { draft.sender().set_mail(std::nullopt); });
  EXPECT_TRUE(run(no_mail)->error()->is(data_error::missing_email));
}

}  // namespace
