#include "Viewer/Html/VLMMessageDates.h"

#include "Core/Dates/VLMDateFormatter.h"

#include <memory>
#include <mutex>

namespace {

// A formatter made once; formatting is serialised, as an ICU formatter is meant for one thread
// at a time.
class SharedFormatter {
 public:
  SharedFormatter(VLMDateFormatter::Style date_style, VLMDateFormatter::Style time_style, bool relative)
      : formatter_(VLMDateFormatter::with_styles(date_style, time_style, relative)) {}
  std::string format(vlm_message_dates::Date date) {
    std::lock_guard<std::mutex> hold(lock_);
    return formatter_->string_from_date(date);
  }

 private:
  std::mutex lock_;
  std::unique_ptr<VLMDateFormatter> formatter_;
};

}  // namespace

namespace vlm_message_dates {

std::string message_date(Date date) {
  static SharedFormatter message_date_formatter(VLMDateFormatter::Style::medium, VLMDateFormatter::Style::medium, false);
  return message_date_formatter.format(date);
}

std::string header_date(Date date) {
  static SharedFormatter header_date_formatter(VLMDateFormatter::Style::long_style, VLMDateFormatter::Style::long_style,
                                               true);
  return header_date_formatter.format(date);
}

}  // namespace vlm_message_dates
