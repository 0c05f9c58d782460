// The contact writer: a vCard 2.1.
#include "Formats/Tnef/LibytnefNestedHelper.h"

#include "Formats/Tnef/LibytnefProperties.h"

#include <cstdio>

namespace P = LibytnefProperties;

namespace {

struct Line {
  const char* format;
  unsigned int id;
};

constexpr Line person_lines[] = {
    {"NICKNAME:%s\n", PR_NICKNAME},
    {"MAILER:Microsoft Outlook %s\n", 0x8554},
    {"X-EVOLUTION-SPOUSE:%s\n", PR_SPOUSE_NAME},
    {"X-EVOLUTION-MANAGER:%s\n", PR_MANAGER_NAME},
    {"X-EVOLUTION-ASSISTANT:%s\n", PR_ASSISTANT},
};

constexpr Line work_lines[] = {
    {"X-EVOLUTION-OFFICE:%s\n", PR_OFFICE_LOCATION},
    {"TITLE:%s\n", PR_TITLE},
    {"ROLE:%s\n", PR_PROFESSION},
    {"NOTE:%s\n", PR_BODY},
};

constexpr Line telephone_lines[] = {
    {"TEL;X-EVOLUTION-CALLBACK:%s\n", PR_CALLBACK_TELEPHONE_NUMBER},
    {"TEL;PREF:%s\n", PR_PRIMARY_TELEPHONE_NUMBER},
    {"TEL;CELL:%s\n", PR_MOBILE_TELEPHONE_NUMBER},
    {"TEL;X-EVOLUTION-RADIO:%s\n", PR_RADIO_TELEPHONE_NUMBER},
    {"TEL;CAR:%s\n", PR_CAR_TELEPHONE_NUMBER},
    {"TEL;VOICE:%s\n", PR_OTHER_TELEPHONE_NUMBER},
    {"TEL;PAGER:%s\n", PR_PAGER_TELEPHONE_NUMBER},
    {"TEL;X-EVOLUTION-TELEX:%s\n", PR_TELEX_NUMBER},
    {"TEL;ISDN:%s\n", PR_ISDN_NUMBER},
    {"TEL;HOME:%s\n", PR_HOME2_TELEPHONE_NUMBER},
    {"TEL;X-EVOLUTION-TTYTDD:%s\n", PR_TTYTDD_PHONE_NUMBER},
    {"TEL;HOME;VOICE:%s\n", PR_HOME_TELEPHONE_NUMBER},
    {"TEL;X-EVOLUTION-ASSISTANT:%s\n", PR_ASSISTANT_TELEPHONE_NUMBER},
    {"TEL;WORK:%s\n", PR_COMPANY_MAIN_PHONE_NUMBER},
    {"TEL;WORK:%s\n", PR_BUSINESS_TELEPHONE_NUMBER},
    {"TEL;WORK;VOICE:%s\n", PR_BUSINESS2_TELEPHONE_NUMBER},
    {"TEL;PREF;FAX:%s\n", PR_PRIMARY_FAX_NUMBER},
    {"TEL;WORK;FAX:%s\n", PR_BUSINESS_FAX_NUMBER},
    {"TEL;HOME;FAX:%s\n", PR_HOME_FAX_NUMBER},
};

struct Address {
  const char* name;
  unsigned int parts[6];  // post office box, street, city, state or province, postal code, country
};

constexpr Address addresses[] = {
    {"WORK",
     {PR_POST_OFFICE_BOX, PR_STREET_ADDRESS, PR_LOCALITY, PR_STATE_OR_PROVINCE, PR_POSTAL_CODE, PR_COUNTRY}},
    {"HOME",
     {PR_HOME_ADDRESS_POST_OFFICE_BOX, PR_HOME_ADDRESS_STREET, PR_HOME_ADDRESS_CITY,
      PR_HOME_ADDRESS_STATE_OR_PROVINCE, PR_HOME_ADDRESS_POSTAL_CODE, PR_HOME_ADDRESS_COUNTRY}},
    {"OTHER",
     {PR_OTHER_ADDRESS_POST_OFFICE_BOX, PR_OTHER_ADDRESS_STREET, PR_OTHER_ADDRESS_CITY,
      PR_OTHER_ADDRESS_STATE_OR_PROVINCE, PR_OTHER_ADDRESS_POSTAL_CODE, PR_OTHER_ADDRESS_COUNTRY}},
};

// The three e-mail addresses, each with the id read when the first is absent.
constexpr unsigned int emails[][2] = {{0x8083, 0x8084}, {0x8093, 0x8094}, {0x80A3, 0x80A4}};

std::optional<std::string> text(TNEFStruct& tnef, unsigned int id) {
  return LibytnefNestedHelper::stringFromMapiProp(tnef.MapiProperties, id);
}

void append_lines(std::string& out, TNEFStruct& tnef, const Line* begin, const Line* end) {
  for (const Line* line = begin; line != end; ++line)
    LibytnefNestedHelper::appendStringProperty(out, tnef, line->id, line->format);
}

void append_address(std::string& out, TNEFStruct& tnef, const Address& address) {
  std::optional<std::string> parts[6];
  bool any = false;
  for (int i = 0; i < 6; ++i) {
    parts[i] = text(tnef, address.parts[i]);
    any = any || parts[i].has_value();
  }
  if (!any) return;
  out += "ADR;QUOTED-PRINTABLE;" + std::string(address.name) + ":";
  const char* separators[6] = {"", ";;", ";", ";", ";", ";"};
  for (int i = 0; i < 6; ++i) {
    out += separators[i];
    if (parts[i]) LibytnefNestedHelper::appendQuoted(out, *parts[i]);
  }
  out += "\n";
}

void append_date(std::string& out, std::string_view name, variableLength* value) {
  if (!value) return;
  const auto date = P::time(*value);
  if (!date) return;
  char text[32];
  std::snprintf(text, sizeof text, "%i-%02i-%02i", date->wYear, date->wMonth, date->wDay);
  out += std::string(name) + text + "\n";
}

}  // namespace

std::string LibytnefNestedHelper::SaveVCard(TNEFStruct& tnef) {
  MAPIProps& props = tnef.MapiProperties;
  std::string out = "BEGIN:VCARD\nVERSION:2.1\n";
  auto display_name = text(tnef, PR_DISPLAY_NAME);
  if (!display_name || display_name->empty()) {
    if (auto company = text(tnef, PR_COMPANY_NAME)) display_name = std::move(company);
  }
  if (display_name) {
    out += "FN:" + *display_name + "\n";
    out += "N:";
    const unsigned int name_parts[] = {PR_SURNAME, PR_GIVEN_NAME, PR_MIDDLE_NAME, PR_DISPLAY_NAME_PREFIX,
                                       PR_GENERATION};
    for (std::size_t i = 0; i < std::size(name_parts); ++i) out += (i ? ";" : "") + text(tnef, name_parts[i]).value_or("");
    out += "\n";
  }
  append_lines(out, tnef, std::begin(person_lines), std::end(person_lines));
  if (const auto company = text(tnef, PR_COMPANY_NAME); company && !company->empty()) {
    out += "ORG:" + *company;
    if (const auto department = text(tnef, PR_DEPARTMENT_NAME); department && !department->empty())
      out += ";" + *department;
    out += "\n";
  }
  append_lines(out, tnef, std::begin(work_lines), std::end(work_lines));
  if (tnef.body.size >= 1) {
    out += "NOTE;QUOTED-PRINTABLE:";
    appendQuoted(out, tnef.body.data, static_cast<std::size_t>(tnef.body.size));
    out += "\n";
  }
  for (const Address& address : addresses) append_address(out, tnef, address);
  append_lines(out, tnef, std::begin(telephone_lines), std::end(telephone_lines));
  for (const auto& pair : emails) {
    auto email = text(tnef, pair[0]);
    if (!email) email = text(tnef, pair[1]);
    if (email && !email->empty()) out += "EMAIL:" + *email + "\n";
  }
  appendStringProperty(out, tnef, PR_BUSINESS_HOME_PAGE, "URL:%s\n");
  appendStringProperty(out, tnef, 0x80D8, "FBURL:%s\n");
  append_date(out, "BDAY:", P::standard(props, P::tag(P::systemTime, PR_BIRTHDAY)));
  append_date(out, "X-EVOLUTION-ANNIVERSARY:", P::standard(props, P::tag(P::systemTime, PR_WEDDING_ANNIVERSARY)));
  if (const auto preview = text(tnef, P::previewId)) {
    out += "NOTES:";
    appendQuoted(out, *preview);
    out += "\n";
  }
  appendStringProperty(out, tnef, 0x8062, "IMPP:%s\n");
  out += "END:VCARD\n";
  return out;
}
