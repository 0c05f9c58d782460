/*
 * Checks how errors of many enumerations behave once wrapped in VLMError. The wrapper keeps the
 * enumeration as well as the case, and code, text, message and equality all follow from that pair.
 * Foreign errors, such as those of SQLite, carry their own domain, code and message instead.
 */
#include "Core/Errors/VLMErrorEnums.h"

#include <gtest/gtest.h>

TEST(ErrorEnums, CodeIsTheCasePositionAndTheNameIsReadBack) {
  struct Case {
    VLMError error;
    int code;
    const char* text;
  };
  // Codes count from zero in order of declaration, so a case inserted in the middle of an
  // enumeration shifts the codes after it, and a row here fails.
  const Case cases[] = {
      {operation_error::not_implemented, 2, "operation_error.not_implemented"},
      {data_error::bypass_op, 0, "data_error.bypass_op"},
      {data_error::missing_account, 11, "data_error.missing_account"},
      {data_error::invalid_calendar, 53, "data_error.invalid_calendar"},
      {gmail_error::history_404, 15, "gmail_error.history_404"},
      {action_error::missing_zguid, 20, "action_error.missing_zguid"},
      {draft_error::cannot_delete_recipient, 15, "draft_error.cannot_delete_recipient"},
      {generic_error::generic_error, 0, "generic_error.generic_error"},
      {login_error::missing_configuration, 3, "login_error.missing_configuration"},
      {path_error::already_exist, 5, "path_error.already_exist"},
      {html_manager_error::invalid_resource, 0, "html_manager_error.invalid_resource"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.code(), c.code) << c.text;
    EXPECT_EQ(c.error.text(), c.text);
  }
}

TEST(ErrorEnums, OnlyThreeEnumerationsHaveMessages) {
  struct Case {
    VLMError error;
    const char* description;
  };
  // Cases of data_error, action_error and js_error have texts of their own, some sharing a generic
  // one. The others get a standard sentence built from the enumeration's name and the code, so
  // operation_error::not_implemented ends in "(operation_error error 2.)".
  const Case cases[] = {
      {data_error::missing_account, "A generic error has occured"},
      {data_error::invalid_email, "Invalid Email"},
      {data_error::account_mail_already_exist, "Account already present"},
      {data_error::cannot_tweet, "Cannot post on Twitter"},
      {action_error::cannot_execute_none, "A generic error has occured"},
      {action_error::missing_zguid, "A generic error has occured"},
      {js_error::invalid_action, "Invalid Action"},
      {operation_error::not_implemented, "The operation couldn't be completed. (operation_error error 2.)"},
      {gmail_error::missing_service, "The operation couldn't be completed. (gmail_error error 9.)"},
      {imap_error::missing_session, "The operation couldn't be completed. (imap_error error 0.)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.localized_description(), c.description) << c.error.text();
}

TEST(ErrorEnums, EqualWhenCasesAreEqual) {
  VLMError a = data_error::missing_folder;
  EXPECT_EQ(a, VLMError(data_error::missing_folder));
  EXPECT_TRUE(a == data_error::missing_folder);
  EXPECT_FALSE(a == data_error::missing_folders);
  // Same code, other enumeration.
  EXPECT_FALSE(VLMError(operation_error::not_implemented) == VLMError(login_error::missing_code));
  // is() compares the enumeration too, so an equal code in another one does not match.
  EXPECT_TRUE(VLMError(operation_error::not_implemented).is(operation_error::not_implemented));
  EXPECT_FALSE(VLMError(operation_error::not_implemented).is(login_error::missing_code));
}

TEST(ErrorEnums, ThrownAndCaughtAsValues) {
  try {
    // Caught through the standard base class, so generic handlers can print the error by what().
    throw VLMError(attachment_error::parse_tnef);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "attachment_error.parse_tnef");
  }
}

TEST(ErrorEnums, ForeignErrorsKeepTheirOwnText) {
  VLMError error = VLMError::foreign("sqlite", 19, "UNIQUE constraint failed");
  EXPECT_TRUE(error.is_foreign());
  EXPECT_EQ(error.localized_description(), "UNIQUE constraint failed");
  // text() puts domain and code before the message; localized_description() gives the message
  // alone.
  EXPECT_EQ(error.text(), "sqlite 19: UNIQUE constraint failed");
  EXPECT_FALSE(error == VLMError(data_error::generic_error));
}
