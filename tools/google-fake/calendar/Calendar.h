// The events of one account's primary calendar, kept as Calendar API Event resources.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nova::google_fake {

class Calendar {
 public:
  explicit Calendar(std::string owner) : owner_(std::move(owner)) {}

  const std::string& owner() const { return owner_; }
  // True for "primary" and for the owner's address, the two ids of the primary calendar.
  bool is_called(const std::string& calendar_id) const;

  // Adds an Event as the seed gives it (iCalUID, start and end required), filling in what
  // Google adds itself: kind, etag, id, status, created, updated, creator, organizer, sequence.
  void add(nlohmann::json event, std::int64_t now_ms);
  // Events in start order, those with the iCalUID only when one is given.
  std::vector<const nlohmann::json*> list(const std::optional<std::string>& ical_uid) const;
  const nlohmann::json& get(const std::string& event_id) const;
  // Patch semantics: the body's fields replace the event's; read-only fields are kept.
  const nlohmann::json& patch(const std::string& event_id, const nlohmann::json& body, std::int64_t now_ms);
  // The etag and update time of the calendar as a whole.
  std::string etag() const { return "\"" + std::to_string(version_) + "\""; }
  std::int64_t updated_ms() const { return updated_ms_; }

 private:
  nlohmann::json& find(const std::string& event_id);

  std::string owner_;
  std::vector<nlohmann::json> events_;
  std::uint64_t version_ = 1;
  std::int64_t updated_ms_ = 0;
};

// RFC 3339 text of a time in milliseconds ("2024-03-05T10:00:00.000Z").
std::string rfc3339(std::int64_t ms);

}  // namespace nova::google_fake
