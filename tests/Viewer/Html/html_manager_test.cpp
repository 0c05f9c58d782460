/*
 * Checks how VLMHtmlManager loads page templates and style sheets and copies the files that pages
 * need into a folder. Some tests give the manager a scratch folder with made-up resources, to
 * control which files exist; others use the default manager and so check the resources that ship
 * with the program. Whether a dark sheet goes into a template depends on a process-wide appearance
 * switch as well as on the flag passed to load_template, so tests set the switch through a scoped
 * object. Failures show in two ways: loading throws a VLMError, while the steps that copy a whole
 * asset set write to the log and return.
 */
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Utilities/VLMDarkModeActive.h"
#include "Platform/Html/HtmlDocument.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMPageSecurity.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nova::test::read_file;
using nova::test::ScratchFolder;
using nova::test::write_file;

namespace {

// The dark appearance for the length of a test.
class Appearance {
 public:
  // The switch is global to the process, so the manager needs no handle to this object; it sees
  // the change on its next call.
  explicit Appearance(bool dark) { set_dark_mode_active(dark); }
  // Goes back to light, not to the value found at construction, so a second object inside the
  // scope of a first would end the first one's dark setting early.
  ~Appearance() { set_dark_mode_active(false); }
  void set(bool dark) { set_dark_mode_active(dark); }
};

// Used both to load each kind once per appearance and, by index, to give each thread its own
// starting point.
const html_template_type all_kinds[] = {
    html_template_type::BodyTemplateNoMessageSelected,    html_template_type::BodyTemplateMessage,
    html_template_type::BodyTemplateTable,                html_template_type::BodyTemplateTableLabel,
    html_template_type::BodyTemplateMultiMessage,         html_template_type::BodyTemplateInboxZero,
    html_template_type::BodyTemplateMessageAttachment,    html_template_type::BodyTemplateMessageAddress,
    html_template_type::BodyTemplateMessageHeaderAddress, html_template_type::BodyTemplateMessageImageAttachment,
    html_template_type::BodyTemplateTableExpand,          html_template_type::BodyTemplateCollection,
    html_template_type::BodyTemplatePrintMessage,         html_template_type::BodyTemplatePrintTable,
    html_template_type::ComposerMac,                      html_template_type::ComposeriOs};

// The kinds whose template is expected to have a head with a security policy in it. Kinds such as
// the message block or an address are left out, so a new kind that is a page of its own has to be
// added here as well as above.
const html_template_type pages[] = {
    html_template_type::BodyTemplateNoMessageSelected, html_template_type::BodyTemplateTable,
    html_template_type::BodyTemplateMultiMessage,      html_template_type::BodyTemplateInboxZero,
    html_template_type::BodyTemplateCollection,        html_template_type::BodyTemplatePrintTable,
    html_template_type::ComposerMac,                   html_template_type::ComposeriOs};

// False means either that nothing was thrown or that a VLMError with another code was; an
// exception of another type passes through and fails the test by itself.
bool throws_missing_template(const std::function<void()>& work) {
  try {
    work();
  } catch (const VLMError& error) {
    return error == render_error::missing_html_template;
  }
  return false;
}

TEST(HtmlManager, DarkStyleSheetsGoInOnlyInTheDarkAppearance) {
  ScratchFolder resources;
  write_file(resources / "BodyTemplateMessage.html", "<style>#CSSDARKMODE#</style><p>#CSSDARKMODE#</p>");
  write_file(resources / "BodyTemplateMessageDark.css", "p{color:white}");
  write_file(resources / "BodyTemplateTableLabel.html", "<span>#LABELX#</span>");
  // This template has the placeholder, but no BodyTemplateTableDark.css is written, which sets up
  // the failing case below.
  write_file(resources / "BodyTemplateTable.html", "<style>#CSSDARKMODE#</style>");
  VLMHtmlManager manager(resources.path());
  Appearance appearance(true);

  // Every occurrence of the placeholder is replaced, the one in the paragraph as well as the one
  // in the style element.
  EXPECT_EQ(manager.load_template(html_template_type::BodyTemplateMessage, false),
            "<style>p{color:white}</style><p>p{color:white}</p>");
  // Passing true leaves the dark sheet out even in the dark appearance; the placeholder is still
  // removed, so it never shows up as text.
  EXPECT_EQ(manager.load_template(html_template_type::BodyTemplateMessage, true), "<style></style><p></p>");
  // no placeholder: no sheet read, so none is needed
  EXPECT_EQ(manager.load_template(html_template_type::BodyTemplateTableLabel, false), "<span>#LABELX#</span>");
  // a placeholder whose sheet is missing fails in the dark appearance only
  EXPECT_TRUE(throws_missing_template([&] { manager.load_template(html_template_type::BodyTemplateTable, false); }));
  // The same template that has just failed now loads: with the sheet left out, its absence does
  // not matter.
  EXPECT_EQ(manager.load_template(html_template_type::BodyTemplateTable, true), "<style></style>");
  // From here the light appearance has the same effect as the flag had, on the same manager, so
  // what was loaded while dark must not be handed out again.
  appearance.set(false);
  EXPECT_EQ(manager.load_template(html_template_type::BodyTemplateTable, false), "<style></style>");
  EXPECT_EQ(manager.load_template(html_template_type::BodyTemplateMessage, false), "<style></style><p></p>");
  // Here the template itself is missing, which is an error in the light appearance too.
  EXPECT_TRUE(throws_missing_template([&] { manager.load_template(html_template_type::BodyTemplateInboxZero, false); }));
  EXPECT_TRUE(throws_missing_template([&] { manager.read_resource("nothing.css"); }));
}

TEST(HtmlManager, AResourceIsReadOnce) {
  ScratchFolder resources;
  write_file(resources / "BodyTemplateMessage.html", "<style>#CSSDARKMODE#</style>");
  write_file(resources / "BodyTemplateMessageDark.css", "dark");
  VLMHtmlManager manager(resources.path());
  Appearance appearance(true);
  const std::string first = manager.load_template(html_template_type::BodyTemplateMessage, false);
  // With both files gone, the second load can succeed only from what the manager kept of the
  // first. An edited resource is therefore not picked up by a manager that has already read it.
  fs::remove(resources / "BodyTemplateMessage.html");
  fs::remove(resources / "BodyTemplateMessageDark.css");
  EXPECT_EQ(manager.load_template(html_template_type::BodyTemplateMessage, false), first);
  EXPECT_EQ(first, "<style>dark</style>");
}

TEST(HtmlManager, ResourcesAreReadAsUtf8Text) {
  ScratchFolder resources;
  // EF BB BF is the UTF-8 byte order mark. Left in, it would end up in the middle of a page, in
  // front of the first rule of the sheet.
  write_file(resources / "bom.css", "\xEF\xBB\xBFp{}");
  // FF FE marks UTF-16 with the low byte first, followed by three characters of two bytes each: 8
  // bytes in all. The length has to be given because the text holds zero bytes; without it the
  // string would end after the "p".
  write_file(resources / "wide.css", std::string("\xFF\xFEp\0{\0}\0", 8));
  VLMHtmlManager manager(resources.path());
  EXPECT_EQ(manager.read_resource("bom.css"), "p{}");
  EXPECT_EQ(manager.read_resource("wide.css"), "p{}");
  // Having bom.css in the folder does not help a name that points to the parent folder; it gives
  // the same error as a file that is not there.
  EXPECT_TRUE(throws_missing_template([&] { manager.read_resource("../bom.css"); }));
}

TEST(HtmlManager, MessageContentStylesTakeTheDarkSheetWhateverThePage) {
  ScratchFolder resources;
  write_file(resources / "BodyInlineMessage.css", "light");
  write_file(resources / "BodyInlineMessageDark.css", "dark");
  VLMHtmlManager manager(resources.path());
  Appearance appearance(false);
  // The second style element is there in the light appearance too, just empty.
  EXPECT_EQ(manager.inline_message_styles(), "<style>light</style><style></style>");
  // The appearance is looked up at each call, so the same manager answers differently after the
  // switch.
  appearance.set(true);
  EXPECT_EQ(manager.inline_message_styles(), "<style>light</style><style>dark</style>");
}

TEST(HtmlManager, EveryTemplateOfTheProgramLoadsAndHoldsNoScript) {
  // Built without a folder, the manager reads the program's own resources, so this test fails when
  // a template or a dark sheet is missing from them.
  VLMHtmlManager manager;
  for (const bool dark : {false, true}) {
    Appearance appearance(dark);
    for (const html_template_type kind : all_kinds) {
      SCOPED_TRACE(std::string(html_template_name(kind)) + (dark ? " dark" : " light"));
      const std::string text = manager.load_template(kind, false);
      // The placeholder must be gone in both appearances: replaced by the sheet in dark, by
      // nothing in light.
      EXPECT_EQ(text.find("#CSSDARKMODE#"), std::string::npos);
      nova::html::Document page = nova::html::Document::parse(text);
      EXPECT_TRUE(page.select("script").empty());
      for (const nova::html::Node* element : page.select("img"))
        EXPECT_EQ(element->attribute("onerror"), std::nullopt);
    }
    EXPECT_NO_THROW(manager.inline_message_styles());
  }
  // The dark sheet of the message block is the one that goes in.
  Appearance appearance(true);
  const std::string dark_sheet = manager.read_resource("BodyTemplateMessageDark.css");
  // An empty string is found in any text, so with an empty sheet the next check would pass without
  // proving anything.
  ASSERT_FALSE(dark_sheet.empty());
  EXPECT_NE(manager.load_template(html_template_type::BodyTemplateMessage, false).find(dark_sheet), std::string::npos);
  EXPECT_EQ(manager.load_template(html_template_type::BodyTemplateMessage, true).find(dark_sheet), std::string::npos);
}

TEST(HtmlManager, EveryPageCarriesAStrictPolicyThatOneTokenWidens) {
  VLMHtmlManager manager;
  for (const html_template_type kind : pages) {
    SCOPED_TRACE(html_template_name(kind));
    nova::html::Document page = nova::html::Document::parse(manager.load_template(kind, false));
    nova::html::Node* head = page.head();
    // The children of the head are read below, so the test has to stop here when there is none.
    ASSERT_NE(head, nullptr);
    nova::html::Node* meta = page.select_first("meta[http-equiv=Content-Security-Policy]");
    ASSERT_NE(meta, nullptr);
    // Before any style or image, so that it governs them all.
    const auto& children = head->children();
    // The number of children stands for "no style seen yet". A head without a style element keeps
    // that value, and the order check then holds for any position of the meta element.
    std::size_t meta_at = 0, first_style = children.size();
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i] == meta) meta_at = i;
      // The second condition keeps the first style found; later ones do not move the position.
      if (children[i]->is_html("style") && first_style == children.size()) first_style = i;
    }
    EXPECT_LT(meta_at, first_style);
    const std::string policy = meta->attribute("content").value_or("");
    // The last entry still holds its token, because load_template does not fill it in. The
    // semicolon after it matters: it ends the image sources, so that what replaces the token stays
    // within that directive.
    for (const char* directive : {"default-src 'none'", "script-src 'none'", "object-src 'none'", "frame-src 'none'",
                                  "connect-src 'none'", "form-action 'none'", "base-uri 'none'",
                                  "img-src nova-render: data: #CSP_REMOTE_IMAGESX#;"})
      EXPECT_NE(policy.find(directive), std::string::npos) << directive;
  }
  // Put in place of the token, this makes the directive "img-src nova-render: data: http:
  // https:;". The empty string leaves just the first two sources, so remote images stay blocked.
  EXPECT_EQ(VLMPageSecurity::remote_image_sources(true), "http: https:");
  EXPECT_EQ(VLMPageSecurity::remote_image_sources(false), "");
}

TEST(HtmlManager, CopiesTheViewerAssetsUnderTheirPageNames) {
  nova::test::LogCapture log;
  ScratchFolder assets;
  // Written before the copy, with content of its own, to see whether copying overwrites it.
  write_file(assets / "spinner.gif", "ours");
  VLMHtmlManager manager;
  manager.mac_copy_resources(assets.path().string());
  EXPECT_EQ(manager.render_assets_path, assets.path().string());
  for (const char* name : {"reply.png", "menu.png", "BodyTemplateTable.js", "f_trash@2x.png", "cancel.png",
                           "icons8-star.svg", "icons8-star-selected.svg", "empty.png", "inbox_zero_screen.jpg"})
    EXPECT_TRUE(fs::is_regular_file(assets / name)) << name;
  // The first three are names from the resource folder whose files arrive as reply.png, menu.png
  // and BodyTemplateTable.js; the rest are script libraries that must not be copied at all.
  for (const char* name : {"reply_menubtn@2x.png", "inbox@2x.png", "BodyTemplateTableJs.js", "jquery-3.3.1.min.js",
                           "jquery-ui.min.js", "Autolinker.min.js"})
    EXPECT_FALSE(fs::exists(assets / name)) << name;
  EXPECT_EQ(read_file(assets / "spinner.gif"), "ours") << "an existing file stays";
  // Comparing the bytes shows that the renamed file came from the right resource.
  EXPECT_EQ(read_file(assets / "reply.png"), manager.read_resource("reply_menubtn@2x.png"));
  // An exact count also catches a file that neither list names. It includes the spinner.gif that
  // was there before, so adding or dropping an asset means changing this number.
  EXPECT_EQ(std::distance(fs::directory_iterator(assets.path()), fs::directory_iterator{}), 21);
  EXPECT_EQ(log.text().find("copy_resource missing"), std::string::npos) << "every asset is in the program";
}

TEST(HtmlManager, AMissingAssetIsLoggedAndTheRestCopied) {
  nova::test::LogCapture log;
  ScratchFolder resources, assets;
  // Each file holds its own name as content, so a copy tells which resource it came from even
  // after it has been renamed.
  for (const char* name : {"reply_menubtn@2x.png", "inbox@2x.png", "f_trash@2x.png", "BodyTemplateTableJs.js",
                           "inbox_zero_screen.jpg"})
    write_file(resources / name, name);
  VLMHtmlManager manager(resources.path());
  manager.mac_copy_resources(assets.path().string());
  const std::string lines = log.text();
  // A missing asset does not throw: it is logged by name and copying goes on with the others.
  EXPECT_NE(lines.find("copy_resource missing cancel.png"), std::string::npos) << lines;
  for (const char* name : {"reply.png", "menu.png", "f_trash@2x.png", "BodyTemplateTable.js", "inbox_zero_screen.jpg"})
    EXPECT_TRUE(fs::is_regular_file(assets / name)) << name;
  EXPECT_FALSE(fs::exists(assets / "cancel.png"));
  EXPECT_EQ(read_file(assets / "menu.png"), "inbox@2x.png");
}

TEST(HtmlManager, AFailedCopyEndsTheFolderAndIsLogged) {
  nova::test::LogCapture log;
  ScratchFolder root;
  // A plain file where a folder is expected makes the copying fail at the destination, while the
  // program's resources are all present.
  write_file(root / "not-a-folder", "x");
  VLMHtmlManager manager;
  manager.mac_copy_resources((root / "not-a-folder").string());
  manager.copy_mac_composer_resources((root / "not-a-folder").string());
  manager.copy_mac_signature_resources((root / "not-a-folder").string());
  const std::string lines = log.text();
  // None of the three calls lets an exception out. The log line starts with the name of the method
  // that failed, which is how the two are told apart.
  EXPECT_NE(lines.find("mac_copy_resources "), std::string::npos) << lines;
  EXPECT_NE(lines.find("copy_mac_composer_resources "), std::string::npos) << lines;
  // The path is set after the files are copied, so it stays empty when copying fails.
  EXPECT_TRUE(manager.js_composer_internal_path.empty()) << "the composer's steps stop at the first failure";
}

TEST(HtmlManager, WithoutAFolderEachStepOnlyWarns) {
  nova::test::LogCapture log;
  VLMHtmlManager manager;
  // No folder is a normal case for these methods: each logs its own line and returns without
  // throwing.
  manager.mac_copy_resources(std::nullopt);
  manager.copy_mac_composer_resources(std::nullopt);
  manager.copy_mac_signature_resources(std::nullopt);
  const std::string lines = log.text();
  for (const char* line : {"load_render_html no assests_path", "load_composer_html no assests_path",
                           "load_signature_html no assests_path"})
    EXPECT_NE(lines.find(line), std::string::npos) << line;
  // The asset path is recorded only when a folder was given, so an empty value means that none was
  // set.
  EXPECT_TRUE(manager.render_assets_path.empty());
}

TEST(HtmlManager, CopiesTheComposerAndSignatureAssetsWithoutThirdPartyScript) {
  nova::test::LogCapture log;
  ScratchFolder composer, signature;
  VLMHtmlManager manager;
  manager.copy_mac_composer_resources(composer.path().string());
  manager.copy_mac_signature_resources(signature.path().string());
  for (const ScratchFolder* folder : {&composer, &signature}) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder->path())) names.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no fixed order, so the names are sorted before they
    // are compared. Comparing the full list also rules out extra files.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ComposerMac.css", "ComposerMac.js"}));
  }
  // Copying the composer's files also fills in this path, with the value that composer_js_path
  // returns when called directly.
  EXPECT_EQ(manager.js_composer_internal_path, manager.composer_js_path());
  EXPECT_NE(manager.js_composer_internal_path.find("composer.js"), std::string::npos);
  EXPECT_EQ(log.text().find("copy_resource missing"), std::string::npos);

  ScratchFolder empty;
  // A manager on an empty folder finds no composer script, and reports it with an error code other
  // than the one for a missing template.
  VLMHtmlManager without(empty.path());
  try {
    without.composer_js_path();
    // Reached only when nothing was thrown; without it the test would pass in silence.
    ADD_FAILURE() << "found";
  } catch (const VLMError& error) {
    EXPECT_TRUE(error == html_manager_error::invalid_resource);
  }
}

TEST(HtmlManager, CopiesAFileIntoAFolderOnce) {
  ScratchFolder from, into;
  write_file(from / "picture.jpg", "new");
  VLMHtmlManager manager;
  // The returned path is in the target folder and keeps the file name of the source.
  const std::string copy = manager.copy_into_folder(into.path().string(), (from / "picture.jpg").string());
  EXPECT_EQ(copy, (into / "picture.jpg").string());
  EXPECT_EQ(read_file(copy), "new");
  write_file(from / "picture.jpg", "newer");
  // The source has changed by now, but the call still returns the same path and leaves the earlier
  // copy alone. To get new content into the folder, a caller needs another file name.
  EXPECT_EQ(manager.copy_into_folder(into.path().string(), (from / "picture.jpg").string()), copy);
  EXPECT_EQ(read_file(copy), "new") << "a file of that name is used, not replaced";
  // Unlike the asset sets above, a single file that cannot be found is an error for the caller to
  // handle, not a log line.
  EXPECT_THROW(manager.copy_into_folder(into.path().string(), (from / "missing.jpg").string()), VLMError);
}

TEST(HtmlManager, EightThreadsLoadTemplatesAtOnce) {
  VLMHtmlManager manager;
  // Set before the threads start and kept until they have been joined, so they all load under the
  // same appearance.
  Appearance appearance(true);
  // Sized up front, because each thread keeps a reference to its own element; growing the vector
  // later would leave those references dangling. No two threads write to the same element, so no
  // lock is needed here.
  std::vector<std::vector<std::string>> loaded(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < loaded.size(); ++t) {
    threads.emplace_back([&manager, &out = loaded[t], t] {
      for (int round = 0; round < 20; ++round)
        for (std::size_t k = 0; k < std::size(all_kinds); ++k) {
          // Shifts the order by thread, so that different templates are first read at the same
          // moment. Thread 3 starts at index 3 and, with 16 kinds, wraps to index 0 at k = 13.
          const html_template_type kind = all_kinds[(k + t) % std::size(all_kinds)];
          // Even rounds take the dark sheet and odd rounds leave it out, so both variants are
          // asked for side by side.
          std::string text = manager.load_template(kind, round % 2 == 1);
          // Two rounds cover both variants of each kind, 32 texts per thread; the other 18 rounds
          // are there for the load alone.
          if (round < 2) out.push_back(std::move(text));
        }
      out.push_back(manager.inline_message_styles());
    });
  }
  // The results may be read only after the join, since the threads write to them until then.
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 1; t < loaded.size(); ++t) {
    // The shifted order means that the threads collected the same texts in different sequences, so
    // sorted copies are compared.
    std::vector<std::string> expected = loaded[0], got = loaded[t];
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << "thread " << t;
  }
  // Two calls must give the same object, or what one caller has loaded would not be there for the
  // next.
  EXPECT_EQ(&VLMHtmlManager::shared(), &VLMHtmlManager::shared());
}

}  // namespace
