// The recurrence rule of an appointment, from the recurrence pattern's bytes (named 0x8216).
#include "Formats/Tnef/LibytnefNestedHelper.h"

#include "Formats/Tnef/LibytnefProperties.h"

namespace P = LibytnefProperties;

namespace {

struct Day {
  unsigned char bit;
  const char* name;
};
constexpr Day days[] = {{0x01, "SU"}, {0x02, "MO"}, {0x04, "TU"}, {0x08, "WE"},
                        {0x10, "TH"}, {0x20, "FR"}, {0x40, "SA"}};

std::string day_list(unsigned char byte) {
  std::string list;
  for (const Day& day : days)
    if (byte & day.bit) list += (list.empty() ? "" : ",") + std::string(day.name);
  return list;
}

struct MonthPair {
  unsigned char first, second;
};
// The pair (b[0A], b[0B]) of each month, January first.
constexpr MonthPair months[] = {{0x00, 0x00}, {0x60, 0xAE}, {0xE0, 0x4B}, {0x40, 0xFA}, {0x00, 0xA3}, {0x60, 0x51},
                                {0x20, 0xFA}, {0x80, 0xA8}, {0xE0, 0x56}, {0xA0, 0xFF}, {0x00, 0xAE}, {0xC0, 0x56}};

int month_of(unsigned char first, unsigned char second) {
  for (int i = 0; i < 12; ++i)
    if (months[i].first == first && months[i].second == second) return i + 1;
  return 0;
}

class Pattern {
 public:
  Pattern(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

  unsigned int byte(std::size_t at) const { return bytes_[at]; }
  int signed_byte(std::size_t at) const { return static_cast<signed char>(bytes_[at]); }
  bool is(std::size_t at, std::initializer_list<unsigned int> values) const {
    for (unsigned int value : values)
      if (byte(at) == value) return true;
    return false;
  }
  // ";COUNT=" with b[at] when b[flag] says the pattern ends after a count; the count's byte is
  // read only where the pattern has it.
  std::string count(std::size_t flag, std::size_t at) const {
    if (!is(flag, {0x21, 0x22}) || at >= size_) return "";
    return ";COUNT=" + std::to_string(byte(at));
  }
  // The week position of b[at], 5 (the last) written -1.
  int position(std::size_t at) const { return signed_byte(at) == 5 ? -1 : signed_byte(at); }

 private:
  const unsigned char* bytes_;
  std::size_t size_;
};

}  // namespace

std::optional<std::string> LibytnefNestedHelper::PrintRrule(const unsigned char* bytes, std::size_t size,
                                                            TNEFStruct& tnef) {
  if (!bytes || size < 31) return std::nullopt;
  const Pattern b(bytes, size);
  std::string rule = "RRULE:FREQ=";
  switch (b.byte(0x04)) {
    case 0x0A:
      rule += "DAILY";
      if (b.is(0x16, {0x21, 0x22, 0x23})) {
        if (variableLength* interval = P::named(tnef.MapiProperties, P::tag(P::integer16, 0x0011)))
          if (!P::bytes(*interval).empty()) rule += ";INTERVAL=" + std::to_string(interval->data[0]);
        if (b.is(0x16, {0x21, 0x22})) rule += ";COUNT=" + std::to_string(b.byte(0x1A));
      } else if (b.byte(0x16) == 0x3E) {
        rule += ";BYDAY=MO,TU,WE,TH,FR" + b.count(0x1A, 0x1E);
      }
      break;
    case 0x0B:
      rule += "WEEKLY;INTERVAL=" + std::to_string(b.signed_byte(0x0E)) + ";BYDAY=" + day_list(bytes[0x16]) +
              b.count(0x1A, 0x1E);
      break;
    case 0x0C:
      rule += "MONTHLY";
      if (b.byte(0x06) == 2) {
        rule += ";INTERVAL=" + std::to_string(b.signed_byte(0x0E)) + ";BYMONTHDAY=" +
                std::to_string(b.signed_byte(0x16)) + b.count(0x1A, 0x1E);
      } else if (b.byte(0x06) == 3) {
        rule += ";BYDAY=" + day_list(bytes[0x16]) + ";BYSETPOS=" + std::to_string(b.position(0x1A)) +
                ";INTERVAL=" + std::to_string(b.signed_byte(0x0E)) + b.count(0x1E, 0x22);
      }
      break;
    case 0x0D:
      rule += "YEARLY;BYMONTH=" + std::to_string(month_of(bytes[0x0A], bytes[0x0B]));
      if (b.byte(0x06) == 3)
        rule += ";BYDAY=" + day_list(bytes[0x16]) + ";BYSETPOS=" + std::to_string(b.position(0x1A));
      else if (b.byte(0x06) == 2)
        rule += ";BYMONTHDAY=" + std::to_string(b.signed_byte(0x16));
      rule += b.count(0x1E, 0x22);
      break;
    default:
      break;
  }
  return rule + "\n";
}
