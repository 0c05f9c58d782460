#include "Contacts/Avatars/Sources/VLMCustomIcons.h"

// The built-in sender-domain icons: (image name, fragment). Fragments are company names followed
// by a dot, one name between two dots, companies' mail-sending names, a product's app name, and
// whole domains and hosts (a provider's two legacy mail domains, a service's team subdomain, a
// bank's alert host, the mail provider's corporate and mail domains).
const std::vector<VLMCustomIcons::Entry>& VLMCustomIcons::builtin_entries() {
  static const std::vector<Entry> entries = {
      {"amazon", "amazon."},       {"apple", "apple."},
      {"paypal", "paypal."},       {"ebay", "ebay."},
      {"netflix", "netflix."},     {"spotify", "spotify."},
      {"github", "github."},       {"gitlab", "gitlab."},
      {"linkedin", "linkedin."},   {"facebook", "facebook."},
      {"twitter", "twitter."},     {"dropbox", "dropbox."},
      {"slack", "slack."},         {"zoom", "zoom."},
      {"airbnb", "airbnb."},       {"uber", "uber."},
      {"booking", "booking."},     {"stripe", "stripe."},
      {"atlassian", "atlassian."}, {"mozilla", "mozilla."},
      {"adobe", "adobe."},         {"microsoft", "microsoft."},
      {"youtube", "youtube."},     {"instagram", "instagram."},
      {"outlook", "outlook."},     {"ikea", ".ikea."},
      {"facebook", "facebookmail."}, {"reddit", "redditmail."},
      {"quora", "quoramail."},     {"pinterest", "pinterestmail."},
      {"slack", "slackapp."},      {"outlook", "hotmail.com"},
      {"outlook", "live.com"},     {"notion", "team.notion.so"},
      {"chase", "alerts.chase.com"}, {"google", "google.com"},
      {"google", "gmail.com"},
  };
  return entries;
}
