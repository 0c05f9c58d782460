// The header block of a composer window: the to row and its suggestions over a store of
// contacts (typing, the arrow keys, Return, a double click, what closes the list, its height),
// the focus a new message and a reply open with, the subject naming the window, loading that
// writes nothing back, and a typed address kept as a contact.
#include "ComposerFixture.h"

#include "Composer/Recipients/VLMComposerRecipientsViewController.h"
#include "Composer/Recipients/VLMComposerSubjectViewController.h"
#include "Composer/Recipients/VLMComposerSuggestionViewController.h"
#include "Composer/Recipients/VLMComposerSuggestionWindowController.h"
#include "Composer/Recipients/VLMComposerTokenViewController.h"
#include "Composer/Recipients/VLMRecipientExpandButton.h"
#include "Composer/Recipients/VLMRecipientScrollField.h"
#include "Composer/Recipients/VLMRecipientTokenField.h"
#include "Composer/Recipients/VLMSubjectField.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Drafts/Model/VLMComposerProxyBaseProtocol.h"
#include "Drafts/Model/VLMComposerProxyMessage.h"
#include "Toolkit/Helpers/VLMSuggestionPopover.h"
#include "Toolkit/WidgetTables/VLMTableView.h"
#include "guisupport/XInput.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/text.h>
#include <gtkmm/window.h>

namespace {

using nova::test::click_at;
using nova::test::press_key;
using nova::test::wait_until;

// Counts the applied mark_modified calls of a model.
struct ModifiedCounter : VLMComposerProxyBaseProtocol {
  // Tests compare this with a value they took earlier, so marks made before that point do not
  // matter.
  int count = 0;
  void composer_proxy_changed() override { ++count; }
};

// The focus may be on the widget or on anything below it; a window without a focus widget gives
// false.
bool focus_within(Gtk::Window& window, Gtk::Widget& widget) {
  Gtk::Widget* focus = window.get_focus();
  return focus && (focus == &widget || focus->is_ancestor(widget));
}

class ComposerRecipientsTest : public ComposerFixture {
 protected:
  void SetUp() override {
    ComposerFixture::SetUp();
    // The base SetUp may have failed and returned early, and the store used below would then not
    // be there.
    if (HasFatalFailure()) return;
    // A stored expanded state would show the Cc, Bcc and Reply To rows and change the block's
    // height, so each test starts and ends without one.
    nova::UserDefaults::standard().remove(VLMComposerRecipientsViewController::composer_expanded_key);
    stack->perform_sync([&](Transaction& t) {
      // The ranks fix the order of the list: "jo" gives John (30), Joan (20) and Jo%Test (10), so
      // the first Down goes from John to Joan. The twelve others do not match "jo" and serve the
      // test of the height limit.
      john = add_contact(t, "john@x.org", "John", "Roe", 30);
      joan = add_contact(t, "joan@x.org", "Joan", "Smith", 20);
      // The percent sign in the name is there for the test of literal matching.
      percent = add_contact(t, "jotest@x.org", "Jo%Test", "", 10);
      for (int i = 0; i < 12; ++i) add_contact(t, "twelve" + std::to_string(i) + "@y.org", "Twelve", std::to_string(i), 5);
    });
  }
  void TearDown() override {
    nova::UserDefaults::standard().remove(VLMComposerRecipientsViewController::composer_expanded_key);
    ComposerFixture::TearDown();
  }

  static ObjectId add_contact(Transaction& t, const std::string& mail, const std::string& first, const std::string& last,
                              int rank) {
    VLMContact contact = VLMContactUtility::insert_contacts(mail, first, last, "", "Contacts", 1, "", false, t);
    // The rank is set on the new record, and only the id leaves the transaction; later reads fetch
    // the contact again through it.
    contact.set_rank(rank);
    return contact.object_id();
  }

  // Opens the composer and waits until its to field has the focus and the keyboard.
  void open_new() {
    composer = launch(composer_type::new_message);
    ASSERT_TRUE(composer);
    pane = std::dynamic_pointer_cast<VLMComposerRecipientsViewController>(composer->recipient_view_controller());
    ASSERT_TRUE(pane);
    // Three things have to hold before typing: the X server sends its keys to this window, GTK
    // sees the window as active, and the to field's text has the focus in it.
    ASSERT_TRUE(nova::test::focus_window(*composer->window()));
    ASSERT_TRUE(wait_until([&] { return composer->window()->is_active(); }));
    ASSERT_TRUE(wait_until([&] { return focus_within(*composer->window(), to_field().text()); }));
    proxy = std::dynamic_pointer_cast<VLMComposerProxyMessage>(composer->composer_message());
    ASSERT_TRUE(proxy);
    counter = std::make_shared<ModifiedCounter>();
    // Added last, so the marks made while the composer was opening and before the focus settled
    // are not counted.
    proxy->compose_proxy_message_multi_delegatex.add(counter);
  }

  VLMRecipientTokenField& to_field() { return pane->to_recipients()->field_token(); }
  // Null while no list is open, as the pane drops its controller when the list closes. It is
  // looked up afresh on each use for that reason.
  std::shared_ptr<VLMComposerSuggestionWindowController> list() { return pane->suggestion_window_controller; }
  bool list_open() { return list() && list()->is_shown(); }
  // Needs an open list, as it does not test for null; the tests ask list_open or shows_rows first.
  // `selected` below does cope with a missing list.
  std::optional<std::size_t> selected_row() { return list()->content().table_view().selected_row(); }
  std::optional<ObjectId> selected() { return list() ? list()->selected_contact() : std::nullopt; }
  // Takes X key names, not characters, and stops at the first key that cannot be sent.
  bool typed(const std::vector<std::string>& keys) {
    for (const auto& key : keys)
      if (!press_key(key)) return false;
    return true;
  }
  // The list shows `rows` rows with the first selected (after the last keystroke settled).
  bool shows_rows(std::size_t rows) {
    // The rows, the height and the selection may not change together, so all of them must agree in
    // one poll. With no rows there is nothing to select, and that part is left out.
    return wait_until([&] {
      return list_open() && list()->content().table_view().number_of_rows() == rows &&
             list()->height() == VLMComposerSuggestionViewController::height_for_rows(rows) &&
             (rows == 0 || selected_row() == std::size_t{0});
    });
  }
  // Clicks the point of the widget once it has been placed (a negative x counts from the right
  // edge).
  bool click_in(Gtk::Widget& widget, double x, double y) {
    // A widget that is not yet laid out has no useful size, and a point reckoned from its right
    // edge would miss. The bound of 40 waits for a real width.
    if (!wait_until([&] { return widget.get_mapped() && widget.get_width() > 40 && widget.get_height() > 0; })) return false;
    // In a field 300 wide, an x of -20 becomes 280.
    return click_at(widget, x < 0 ? widget.get_width() + x : x, y);
  }
  std::string display_of(ObjectId id) {
    return stack->perform_read([&](Transaction& t) { return VLMContactUtility::display_string(VLMContact(t.object(id))); });
  }

  std::shared_ptr<VLMComposerViewController> composer;
  std::shared_ptr<VLMComposerRecipientsViewController> pane;
  std::shared_ptr<VLMComposerProxyMessage> proxy;
  std::shared_ptr<ModifiedCounter> counter;
  ObjectId john, joan, percent;
};

TEST_F(ComposerRecipientsTest, TypingListsContactsByRankAndReturnTakesTheSelectedOne) {
  ASSERT_NO_FATAL_FAILURE(open_new());
  ASSERT_TRUE(typed({"j", "o"}));
  // John, Joan and Jo%Test, with the highest rank first and selected.
  ASSERT_TRUE(shows_rows(3));
  EXPECT_EQ(selected(), john);
  EXPECT_EQ(display_of(john), "John Roe <john@x.org>");
  EXPECT_TRUE(focus_within(*composer->window(), to_field().text())) << "the list never takes the typing";
  ASSERT_TRUE(wait_until([&] { return list()->popover()->widget().get_mapped(); }));
  // Drawn: the header rows on white (the body below holds one short line).
  EXPECT_TRUE(nova::test::save_png_when_drawn(*composer->window(), nova::test::artifact("recipients.png"), 0.005));

  ASSERT_TRUE(press_key("Down"));
  ASSERT_TRUE(wait_until([&] { return selected() == joan; }));
  nova::drain_main_queue();
  // Taken after the queue is drained, so that marks still waiting from the typing are not put down
  // to Return.
  const int before = counter->count;
  ASSERT_TRUE(press_key("Return"));
  ASSERT_TRUE(wait_until([&] { return proxy->to.size() == 1; }));
  EXPECT_EQ(proxy->to[0].mail(), "joan@x.org");
  EXPECT_EQ(proxy->to[0].name(), "Joan Smith");
  // The token takes the place of the typed "jo"; none of it may stay behind as text.
  EXPECT_EQ(std::string(to_field().text().get_text()), "");
  ASSERT_TRUE(wait_until([&] { return !list_open(); }));
  // Waiting for the first mark is not enough, as a second could still be in the queue. Draining
  // and comparing again shows that there was exactly one.
  ASSERT_TRUE(wait_until([&] { return counter->count == before + 1; }));
  nova::drain_main_queue();
  EXPECT_EQ(counter->count, before + 1) << "marked modified once";

  // Every keystroke selects the first row again, also after the arrows moved it.
  ASSERT_TRUE(typed({"j"}));
  // Joan is offered again although she is already a recipient, so the count is still three.
  ASSERT_TRUE(shows_rows(3));
  ASSERT_TRUE(press_key("Down"));
  ASSERT_TRUE(wait_until([&] { return selected_row() == std::size_t{1}; }));
  ASSERT_TRUE(typed({"o"}));
  // The "o" leaves the same three contacts, so the move from row 1 back to row 0 comes from the
  // keystroke and not from a change in the matches.
  ASSERT_TRUE(wait_until([&] { return selected_row() == std::size_t{0}; }));
  EXPECT_EQ(selected(), john);
  // Escape closes the list without choosing, so John, though selected, is not added and the model
  // still holds only Joan.
  ASSERT_TRUE(press_key("Escape"));
  ASSERT_TRUE(wait_until([&] { return !list_open(); }));
  EXPECT_EQ(proxy->to.size(), 1u) << "typed text is not a recipient until it is a token";
}

TEST_F(ComposerRecipientsTest, TheTypedTextIsMatchedLiterallyAndTheListTakesTheHeightOfItsRows) {
  ASSERT_NO_FATAL_FAILURE(open_new());
  // In an SQL LIKE pattern a bare % would match every contact. Taken literally, it matches only
  // Jo%Test.
  ASSERT_TRUE(typed({"percent"}));
  ASSERT_TRUE(shows_rows(1));
  EXPECT_EQ(selected(), percent);
  // One row of 20 with a margin of 10 above and below it.
  EXPECT_EQ(list()->height(), 40);
  // The height above is the one worked out; this is the one the widget is given, which follows
  // only with a later layout.
  ASSERT_TRUE(wait_until([&] { return list()->content().view().get_height() == 40; }, std::chrono::seconds(5)))
      << list()->content().view().get_height();

  ASSERT_TRUE(typed({"BackSpace", "underscore"}));
  // An underscore would stand for any one character in a LIKE pattern and match every contact.
  // Taken literally, it matches none.
  ASSERT_TRUE(shows_rows(0));
  // No rows means no height at all, not the 20 of the two margins.
  EXPECT_EQ(list()->height(), 0);
  EXPECT_FALSE(selected());
  // The controller still counts as shown, which shows_rows(0) has just required, while its popover
  // is off the screen.
  ASSERT_TRUE(wait_until([&] { return !list()->popover()->widget().get_mapped(); })) << "attached but not shown";

  // The first key removes the underscore, so "twelve" is the whole text to match.
  ASSERT_TRUE(typed({"BackSpace", "t", "w", "e", "l", "v", "e"}));
  ASSERT_TRUE(shows_rows(12));
  // Twelve rows of 20 and the margins would come to 260, so this is a count that passes the limit.
  EXPECT_EQ(list()->height(), 250) << "at most 250, not 260";
  ASSERT_TRUE(wait_until([&] { return list()->content().view().get_height() == 250; }));
}

TEST_F(ComposerRecipientsTest, WhatClosesTheListAndWhatDoesNot) {
  ASSERT_NO_FATAL_FAILURE(open_new());
  ASSERT_TRUE(typed({"j", "o"}));
  ASSERT_TRUE(shows_rows(3));
  ASSERT_TRUE(wait_until([&] { return list()->popover()->widget().get_mapped(); }));

  // A click in the row's own field keeps it.
  VLMRecipientTokenField& field = to_field();
  // Twenty from the right edge is inside the field but well away from the short typed text.
  ASSERT_TRUE(click_in(field, -20, 10));
  // A wrong closing could come a little late. A few frames and a drained queue give it time to
  // happen before the list is found still open.
  ASSERT_TRUE(nova::test::wait_frames(field, 3));
  nova::drain_main_queue();
  EXPECT_TRUE(list_open());

  // A click in the subject field closes it (and the typed text becomes a token as editing ends).
  VLMSubjectField& subject = pane->subject_recipients()->field_subject();
  ASSERT_TRUE(click_in(subject, 30, 12));
  // Closing also drops the controller, so the next typing has to build a new one.
  ASSERT_TRUE(wait_until([&] { return !list_open() && !pane->suggestion_window_controller; }));

  // The window turning inactive closes it.
  to_field().text().grab_focus();
  ASSERT_TRUE(wait_until([&] { return focus_within(*composer->window(), to_field().text()); }));
  // The earlier "jo" left the text when editing ended, so "j" is now all there is to match and
  // again gives three rows.
  ASSERT_TRUE(typed({"j"}));
  ASSERT_TRUE(shows_rows(3));
  Gtk::Window other;
  other.set_default_size(100, 100);
  other.present();
  ASSERT_TRUE(wait_until([&] { return other.get_mapped(); }));
  // Giving another window the keyboard makes the composer inactive while its own focus widget can
  // stay the same, so this is a separate way to close the list from the click above.
  ASSERT_TRUE(nova::test::focus_window(other));
  ASSERT_TRUE(wait_until([&] { return !list_open(); }));
  other.hide();
}

// The pointer rests on the list between the clicks: GTK re-picks its target in the window under
// the list meanwhile, and the presses must still be the list's (the body never gets the focus,
// editing goes on).
TEST_F(ComposerRecipientsTest, ADoubleClickOnARowChoosesIt) {
  ASSERT_NO_FATAL_FAILURE(open_new());
  ASSERT_TRUE(typed({"j", "o"}));
  ASSERT_TRUE(shows_rows(3));
  VLMTableView& table = list()->content().table_view();
  // Row positions mean something only after layout; a height above 40 leaves room for the second
  // row.
  ASSERT_TRUE(wait_until([&] { return table.get_mapped() && table.get_height() > 40; }));
  // The second row, 20 high, below the list's 10-point margin (the table starts inside it).
  ASSERT_TRUE(click_in(table, 30, 20 + 10));
  // In the table the second row runs from 20 to 40, so the click at 30 hits its middle and selects
  // Joan.
  ASSERT_TRUE(wait_until([&] { return selected_row() == std::size_t{1}; }));
  nova::drain_main_queue();
  // After one click the list, the typed text and the focus must all be unchanged, or the double
  // click below would start from another state.
  EXPECT_TRUE(list_open()) << "a click on a row only selects it";
  EXPECT_EQ(std::string(to_field().text().get_text()), "jo");
  EXPECT_TRUE(focus_within(*composer->window(), to_field().text()));
  // Let the window lay out again under the resting pointer (the selection is drawn).
  ASSERT_TRUE(nova::test::wait_frames(*composer->window(), 3));
  nova::drain_main_queue();
  // Clicks where the pointer already rests, without moving it first. Two presses 30 ms apart count
  // as a double click.
  ASSERT_TRUE(nova::test::xdotool({"click", "--repeat", "2", "--delay", "30", "1"}));
  ASSERT_TRUE(wait_until([&] { return proxy->to.size() == 1; }));
  EXPECT_EQ(proxy->to[0].mail(), "joan@x.org");
  ASSERT_TRUE(wait_until([&] { return !list_open(); }));
  EXPECT_EQ(std::string(to_field().text().get_text()), "");
  EXPECT_TRUE(focus_within(*composer->window(), to_field().text())) << "the typing goes on in the field";
}

TEST_F(ComposerRecipientsTest, ATypedAddressBecomesATokenAndIsKeptAsAnAppContact) {
  ASSERT_NO_FATAL_FAILURE(open_new());
  // Letters are their own X key names, while the at sign and the full stop have to be sent as "at"
  // and "period".
  for (char c : std::string("new")) ASSERT_TRUE(press_key(std::string(1, c)));
  ASSERT_TRUE(typed({"at"}));
  for (char c : std::string("z.org")) ASSERT_TRUE(press_key(c == '.' ? std::string("period") : std::string(1, c)));
  // The whole address must be in the field before Escape and Return, or a shorter text could
  // become the token.
  ASSERT_TRUE(wait_until([&] { return to_field().text().get_text() == "new@z.org"; }));
  // The list is closed first, so that Return has no selected row to take and must use the typed
  // text.
  ASSERT_TRUE(press_key("Escape"));
  ASSERT_TRUE(wait_until([&] { return !list_open(); }));
  ASSERT_TRUE(press_key("Return"));
  ASSERT_TRUE(wait_until([&] { return proxy->to.size() == 1; }));
  EXPECT_EQ(proxy->to[0].mail(), "new@z.org");
  EXPECT_EQ(proxy->to[0].token_string(), "<new@z.org>");
  // Lets the store finish its pending work first, so that the read below does not run ahead of the
  // saving of the contact.
  stack->drain();
  const auto saved = stack->perform_read([&](Transaction& t) {
    std::vector<std::string> providers;
    // Collects each contact with this address as provider and address type, so a duplicate would
    // show up as a second entry in the comparison.
    for (const VLMContact& c : VLMContactUtility::contacts_with_mail("new@z.org", t)) {
      providers.push_back(c.provider().value_or("") + "/" + std::to_string(c.addressType()));
    }
    return providers;
  });
  EXPECT_EQ(saved, std::vector<std::string>{"App/0"});

  // Backspace at the start of the text turns the chip back into text; the model loses it.
  ASSERT_TRUE(press_key("BackSpace"));
  ASSERT_TRUE(wait_until([&] { return proxy->to.empty(); }));
  // The text that comes back is the token's own string, angle brackets included, and not the
  // address as it was typed.
  EXPECT_EQ(std::string(to_field().text().get_text()), "<new@z.org>");
}

TEST_F(ComposerRecipientsTest, AReplyKeepsTheFocusWhereItIsAndLoadingWritesNothingBack) {
  // Launched directly, because open_new waits for the focus to reach the to field, which a reply
  // must not do.
  composer = launch(composer_type::reply);
  ASSERT_TRUE(composer);
  pane = std::dynamic_pointer_cast<VLMComposerRecipientsViewController>(composer->recipient_view_controller());
  ASSERT_TRUE(pane);
  proxy = std::dynamic_pointer_cast<VLMComposerProxyMessage>(composer->composer_message());
  ASSERT_TRUE(proxy);
  // Without a recipient the later comparison of the field's tokens with the model would hold as 0
  // and 0 and prove nothing.
  ASSERT_FALSE(proxy->to.empty());
  ASSERT_TRUE(nova::test::wait_frames(*composer->window(), 3));
  // Work that loading left in the queue is done first, so a late mark or a late move of the focus
  // would be seen below.
  nova::drain_main_queue();
  EXPECT_FALSE(focus_within(*composer->window(), to_field().text()));
  EXPECT_EQ(to_field().objects().size(), proxy->to.size());
  EXPECT_FALSE(proxy->is_modified());
  EXPECT_FALSE(proxy->is_ever_modified()) << "loading marks nothing";
  EXPECT_EQ(std::string(composer->window()->get_title()), proxy->subject());
}

TEST_F(ComposerRecipientsTest, TheSubjectNamesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(open_new());
  // The title stands in for a missing subject; the model's own subject is empty, as the end of the
  // test shows.
  EXPECT_EQ(std::string(composer->window()->get_title()), "New Message");
  VLMSubjectField& subject = pane->subject_recipients()->field_subject();
  ASSERT_TRUE(click_in(subject, 30, 12));
  // The click must have moved the focus out of the to field, or "Hi" would be typed there as a
  // recipient.
  ASSERT_TRUE(wait_until([&] { return focus_within(*composer->window(), subject); }));
  ASSERT_TRUE(typed({"H", "i"}));
  ASSERT_TRUE(wait_until([&] { return composer->window()->get_title() == "Hi"; }));
  EXPECT_EQ(proxy->subject(), "Hi");
  EXPECT_TRUE(wait_until([&] { return proxy->is_modified(); }));
  ASSERT_TRUE(typed({"BackSpace", "BackSpace"}));
  ASSERT_TRUE(wait_until([&] { return composer->window()->get_title() == "New Message"; }));
  EXPECT_EQ(proxy->subject(), "");
}

TEST_F(ComposerRecipientsTest, TheBlockHeightFollowsTheExpandedStateAndTheRows) {
  ASSERT_NO_FATAL_FAILURE(open_new());
  const auto block_height = [&] { return pane->view().get_height(); };
  EXPECT_FALSE(pane->expanded());
  // The heights fit rows of 34: To and Subject make 68, and with Cc, Bcc and Reply To the five
  // rows make 170.
  ASSERT_TRUE(wait_until([&] { return block_height() == 68; })) << block_height();
  EXPECT_FALSE(pane->cc_recipients()->view().get_visible());

  nova::test::click(pane->expand_btn());
  // The state and the stored value change within the click and are checked at once, while the
  // height needs a layout and is awaited.
  ASSERT_TRUE(pane->expanded());
  EXPECT_EQ(nova::UserDefaults::standard().integer_for_key(VLMComposerRecipientsViewController::composer_expanded_key), 1);
  ASSERT_TRUE(wait_until([&] { return block_height() == 170; })) << block_height();
  EXPECT_TRUE(pane->cc_recipients()->view().get_visible());

  nova::test::click(pane->expand_btn());
  // This stored 0 is what the last part builds on: only the recipients can then make the block
  // expand.
  EXPECT_EQ(nova::UserDefaults::standard().integer_for_key(VLMComposerRecipientsViewController::composer_expanded_key), 0);
  ASSERT_TRUE(wait_until([&] { return block_height() == 68; })) << block_height();

  // Collapsed and stored 0: reply-to alone keeps it collapsed, a cc recipient expands it.
  proxy->set_recipients_of_type(recipient_type::replyto, {VLMComposerAddress("r@x.org")});
  pane->restore_expanded_state();
  EXPECT_FALSE(pane->expanded());
  proxy->set_recipients_of_type(recipient_type::cc, {VLMComposerAddress("c@x.org")});
  // Reply-to is still set from the step before, so the cc recipient is the one thing that changed
  // between the two restores.
  pane->restore_expanded_state();
  EXPECT_TRUE(pane->expanded());
}

}  // namespace
