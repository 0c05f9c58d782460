/*
 * Drives the fake server through the OAuth authorization-code flow with PKCE and then through the
 * life of its tokens. A test asks for the consent page, follows the approve link of an account and
 * reads the code from the redirect's Location, without following it. The code and the verifier
 * behind its challenge are then exchanged for tokens, which are tried on Gmail calls, refreshed,
 * expired and revoked. The order is fixed, since a code is good for one exchange only. Further
 * tests cover the refusals, the consent settings, the user info and the token checks.
 */
#include "support/FakeTest.h"

#include <openssl/evp.h>

#include <regex>

using namespace nova::test;
using nlohmann::json;

namespace {

// Nothing has to listen on this address, because the tests only read the Location header. The same
// value is sent at the consent step and again at the exchange.
const std::string redirect_uri = "http://127.0.0.1:9004";
const std::string client_id = "1234-test.apps.example.com";
// Its hash goes out with the consent request and the plain text with the exchange, which ties the
// two steps to one caller.
const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk-the-verifier";

// The PKCE challenge is the base64url text of the raw digest, not of its hexadecimal form. 32
// bytes encode to 44 characters with one "=" at the end; PKCE leaves the padding out, so 43
// remain.
std::string s256(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  // The length must be passed, because a digest may contain zero bytes that would cut a C string
  // short.
  std::string encoded = base64url_encode(std::string(reinterpret_cast<char*>(digest), length));
  while (!encoded.empty() && encoded.back() == '=') encoded.pop_back();
  return encoded;
}

// An empty challenge leaves out both PKCE parameters, and the code it leads to can be exchanged
// without a verifier. The challenge goes in unencoded, as base64url uses only characters that a
// URL allows.
std::string auth_path(const std::string& redirect, const std::string& state, const std::string& challenge) {
  std::string path = "/o/oauth2/auth?response_type=code&client_id=" + client_id +
                     "&redirect_uri=" + url_encode(redirect) +
                     "&scope=" + url_encode("openid profile https://mail.google.com/") + "&state=" + url_encode(state);
  if (!challenge.empty()) path += "&code_challenge=" + challenge + "&code_challenge_method=S256";
  return path;
}

// The approve link of an account on the consent page.
std::string approve_link(const std::string& page, const std::string& account) {
  // The page is HTML, so the link has &amp; where the URL has &. The pattern matches the escaped
  // form and the last line turns it back. An empty result means that the page does not offer this
  // account, which the login hint test relies on.
  std::smatch match;
  const std::regex link("href=\"(/o/oauth2/approve\\?request=[^\"]*&amp;account=" +
                        std::regex_replace(url_encode(account), std::regex("\\."), "\\.") + ")\"");
  if (!std::regex_search(page, match, link)) return {};
  return std::regex_replace(match[1].str(), std::regex("&amp;"), "&");
}

class OAuthTest : public FakeTest {
 protected:
  // Runs the consent step as alice and returns the redirect's Location.
  std::string sign_in(const std::string& state, const std::string& challenge) {
    // The checks here are EXPECT and not ASSERT, because ASSERT returns without a value and so
    // works only in void functions.
    const Reply page = client().get(auth_path(redirect_uri, state, challenge));
    EXPECT_EQ(page.status, 200) << page.body;
    const std::string link = approve_link(page.body, alice_mail);
    EXPECT_FALSE(link.empty()) << page.body;
    const Reply answer = client().get(link);
    EXPECT_EQ(answer.status, 302) << answer.body;
    return answer.header("Location");
  }

  // Returns the whole reply, so that tests can check refusals as well as tokens. Without a
  // verifier the field is left out altogether, which is not the same as sending it empty.
  Reply exchange(const std::string& code, const std::optional<std::string>& code_verifier) {
    httplib::Params form = {{"grant_type", "authorization_code"},
                            {"code", code},
                            {"redirect_uri", redirect_uri},
                            {"client_id", client_id},
                            {"client_secret", "a-client-secret"}};
    if (code_verifier) form.emplace("code_verifier", *code_verifier);
    return client().post_form("/oauth2/v4/token", form);
  }

  // A refresh needs neither the redirect address nor a verifier; those belong to the code.
  Reply refresh(const std::string& refresh_token) {
    return client().post_form(
        "/oauth2/v4/token",
        {{"grant_type", "refresh_token"}, {"refresh_token", refresh_token}, {"client_id", client_id}});
  }
};

TEST_F(OAuthTest, RedirectCarriesTheCodeAndTheCallersState) {
  const std::string state = "5C2A8F0E-0000-4000-8000-000000000001";
  const std::string location = sign_in(state, s256(verifier));
  // rfind with position 0 looks only at the start, so this checks a prefix.
  EXPECT_EQ(location.rfind(redirect_uri + "?", 0), 0u) << location;
  EXPECT_EQ(query_value(location, "state"), state);
  // An assert, since the next line reads the value.
  ASSERT_TRUE(query_value(location, "code"));
  EXPECT_FALSE(query_value(location, "code")->empty());
}

TEST_F(OAuthTest, TheRightVerifierGivesTokensThatWork) {
  const std::string location = sign_in("s1", s256(verifier));
  const Reply reply = exchange(*query_value(location, "code"), verifier);
  ASSERT_EQ(reply.status, 200) << reply.body;
  for (const char* field : {"access_token", "refresh_token", "id_token", "scope", "token_type"}) {
    EXPECT_TRUE(reply.json.contains(field)) << field;
  }
  EXPECT_EQ(reply.json["token_type"], "Bearer");
  EXPECT_GT(reply.json["expires_in"].get<int>(), 0);

  const std::string id_token = reply.json["id_token"];
  const auto first = id_token.find('.');
  // An id token is three base64url parts joined by dots, and the claims are the middle one. In
  // "aaa.bbbb.cc" the dots are at 3 and 8, so the cut starts at 4 and takes 8 - 3 - 1 = 4
  // characters. The signature is not looked at.
  const auto claims =
      json::parse(*base64url_decode(id_token.substr(first + 1, id_token.find('.', first + 1) - first - 1)));
  EXPECT_EQ(claims["email"], alice_mail);
  EXPECT_EQ(claims["aud"], client_id);

  const Reply profile = client().get(gmail + "/profile", reply.json["access_token"]);
  EXPECT_EQ(profile.status, 200);
  EXPECT_EQ(profile.json["emailAddress"], alice_mail);

  const Reply refreshed = refresh(reply.json["refresh_token"]);
  ASSERT_EQ(refreshed.status, 200) << refreshed.body;
  // A refresh must give a new access token, not the old one again.
  EXPECT_NE(refreshed.json["access_token"], reply.json["access_token"]);
  EXPECT_EQ(client().get(gmail + "/profile", refreshed.json["access_token"]).status, 200);
}

TEST_F(OAuthTest, AWrongOrMissingVerifierIsRefusedAndSpendsTheCode) {
  struct Case {
    const char* name;
    std::optional<std::string> verifier;
    const char* description;
  };
  // The wrong verifier has the length of the right one, so only its content can be the reason for
  // the refusal.
  const Case cases[] = {
      {"wrong verifier", std::string(verifier.size(), 'x'), "Invalid code verifier."},
      {"no verifier", std::nullopt, "Missing code verifier."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case signs in anew, because the case before has spent its code.
    const std::string code = *query_value(sign_in("s", s256(verifier)), "code");
    const Reply refused = exchange(code, c.verifier);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json["error"], "invalid_grant");
    EXPECT_EQ(refused.json["error_description"], c.description);
    EXPECT_FALSE(refused.json.contains("access_token"));
    // Even the right verifier comes too late: the failed attempt has used the code up.
    EXPECT_EQ(exchange(code, verifier).status, 400) << "a code is good for one attempt only";
  }
}

TEST_F(OAuthTest, ARedirectOutsideLoopbackIsRefusedWithoutRedirecting) {
  for (const char* uri : {"https://127.0.0.1:9004", "http://example.com:9004", "http://127.0.0.1.example.com/",
                          "http://user@127.0.0.1:9004", "com.example.app:/oauthredirect"}) {
    SCOPED_TRACE(uri);
    const Reply reply = client().get(auth_path(uri, "s", s256(verifier)));
    EXPECT_EQ(reply.status, 400);
    // The error must stay on the page. A redirect would send the answer to the very address that
    // was refused.
    EXPECT_TRUE(reply.header("Location").empty());
    EXPECT_NE(reply.body.find("redirect_uri_mismatch"), std::string::npos);
  }
  // Other loopback addresses, localhost, IPv6, any port and a path are all accepted.
  for (const char* uri :
       {"http://127.0.0.1:9004", "http://127.0.0.2:8080/cb", "http://localhost/", "http://[::1]:9004"}) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(client().get(auth_path(uri, "s", s256(verifier))).status, 200);
  }
}

TEST_F(OAuthTest, ConsentSettingsApproveOrRefuseAtOnce) {
  // With this setting the first request answers with the redirect at once, so there is no page and
  // no approve link to follow.
  client().control("PUT", "/_fake/consent", {{"approve_as", bob_mail}});
  Reply reply = client().get(auth_path(redirect_uri, "st", ""));
  ASSERT_EQ(reply.status, 302);
  const Reply tokens = exchange(*query_value(reply.header("Location"), "code"), std::nullopt);
  ASSERT_EQ(tokens.status, 200) << tokens.body;
  EXPECT_EQ(client().get(gmail + "/profile", tokens.json["access_token"]).json["emailAddress"], bob_mail);

  client().control("PUT", "/_fake/consent", {{"deny", true}});
  reply = client().get(auth_path(redirect_uri, "st2", ""));
  ASSERT_EQ(reply.status, 302);
  // A refusal still goes back to the caller, with its state and an error in place of the code.
  EXPECT_EQ(query_value(reply.header("Location"), "error"), "access_denied");
  EXPECT_EQ(query_value(reply.header("Location"), "state"), "st2");
  EXPECT_FALSE(query_value(reply.header("Location"), "code"));
}

TEST_F(OAuthTest, ALoginHintNarrowsTheConsentPageToItsAccount) {
  const Reply hinted = client().get(auth_path(redirect_uri, "s", "") + "&login_hint=" + url_encode(bob_mail));
  EXPECT_FALSE(approve_link(hinted.body, bob_mail).empty());
  EXPECT_TRUE(approve_link(hinted.body, alice_mail).empty());
  // A hint that fits no account is ignored, and the page offers both accounts again.
  const Reply unknown =
      client().get(auth_path(redirect_uri, "s", "") + "&login_hint=" + url_encode("nobody@example.org"));
  EXPECT_FALSE(approve_link(unknown.body, bob_mail).empty());
  EXPECT_FALSE(approve_link(unknown.body, alice_mail).empty());
}

TEST(OAuthClientId, OnlyTheConfiguredClientIsAccepted) {
  // The accepted client id is given on the command line, so this test starts a server of its own.
  FakeProcess fake(fixture("google-fake-mailbox"), {"--client-id", client_id});
  GoogleClient client(fake.host(), fake.port());
  const Reply right = client.get(auth_path(redirect_uri, "s", ""));
  EXPECT_EQ(right.status, 200);
  std::string wrong = auth_path(redirect_uri, "s", "");
  wrong.replace(wrong.find(client_id), client_id.size(), "other-client");
  const Reply refused = client.get(wrong);
  EXPECT_EQ(refused.status, 401);
  EXPECT_NE(refused.body.find("invalid_client"), std::string::npos);
}

TEST_F(OAuthTest, AnExpiredTokenGets401UntilTheClientRefreshes) {
  const json tokens = client().control("POST", "/_fake/tokens", {{"account", alice_mail}, {"client_id", client_id}});
  const std::string access = tokens["access_token"];
  ASSERT_EQ(client().get(gmail + "/labels", access).status, 200);
  // The count takes in every access token of alice's and not just the one made above, so a further
  // token for her in this test would change it.
  EXPECT_EQ(client().control("POST", "/_fake/tokens/expire", {{"account", alice_mail}})["expired"].get<int>(), 2);

  const Reply expired = client().get(gmail + "/labels", access);
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.json["error"]["errors"][0]["reason"], "authError");
  EXPECT_EQ(expired.json["error"]["status"], "UNAUTHENTICATED");
  EXPECT_NE(expired.header("WWW-Authenticate").find("invalid_token"), std::string::npos);

  // Expiry ends only the access tokens; the refresh token still works. The revoke below ends that
  // one too.
  const Reply refreshed = refresh(tokens["refresh_token"]);
  ASSERT_EQ(refreshed.status, 200) << refreshed.body;
  EXPECT_EQ(client().get(gmail + "/labels", refreshed.json["access_token"]).status, 200);

  client().control("POST", "/_fake/tokens/revoke", {{"account", alice_mail}});
  const Reply revoked = refresh(tokens["refresh_token"]);
  EXPECT_EQ(revoked.status, 400);
  EXPECT_EQ(revoked.json["error"], "invalid_grant");
}

TEST_F(OAuthTest, CallsWithoutATokenAreRefused) {
  const Reply reply = client().get(gmail + "/labels");
  EXPECT_EQ(reply.status, 401);
  EXPECT_EQ(reply.json["error"]["errors"][0]["reason"], "required");
  // An unknown token is refused like a missing one.
  EXPECT_EQ(client().get(gmail + "/labels", "ya29.not-a-token").status, 401);
}

TEST_F(OAuthTest, UserInfoCarriesWhatTheClientReads) {
  const json info = ok("/oauth2/v1/userinfo");
  EXPECT_EQ(info["email"], alice_mail);
  EXPECT_EQ(info["name"], "Alice Example");
  ASSERT_TRUE(info["id"].is_string());
  ASSERT_TRUE(info["picture"].is_string());
  const std::string picture = info["picture"];
  const std::string base = process().base_url();
  ASSERT_EQ(picture.rfind(base, 0), 0u) << picture;
  // The picture is a full URL, while the client takes a path, so the base is cut off. The check
  // before makes sure that it is there to cut.
  const Reply image = client().get(picture.substr(base.size()));
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.body, read_bytes(fixture("google-fake-mailbox/pictures/alice.png")));

  const json bob = client().get("/oauth2/v1/userinfo", client().token_for(bob_mail)).json;
  // An account without a picture leaves the field out and does not send it empty.
  EXPECT_FALSE(bob.contains("picture"));
}

// The two checks differ on a bad token: introspection answers with active set to false, while
// tokeninfo answers 400.
TEST_F(OAuthTest, TokenChecksAnswerForAnImapServer) {
  const Reply active = client().post_form("/oauth2/introspect", {{"token", token()}});
  EXPECT_EQ(active.json["active"], true);
  EXPECT_EQ(active.json["username"], alice_mail);
  EXPECT_EQ(client().post_form("/oauth2/introspect", {{"token", "ya29.unknown"}}).json["active"], false);

  const Reply info = client().get("/oauth2/v3/tokeninfo?access_token=" + token());
  EXPECT_EQ(info.status, 200);
  EXPECT_EQ(info.json["email"], alice_mail);
  EXPECT_EQ(client().get("/oauth2/v3/tokeninfo?access_token=nope").status, 400);
}

}  // namespace
