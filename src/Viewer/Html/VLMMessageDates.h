// The two date formatters of message headers, each made once on first use (in the time zone
// current then) and shared by every render, from any thread.
#pragma once

#include <chrono>
#include <string>

namespace vlm_message_dates {

using Date = std::chrono::system_clock::time_point;

// Medium date and medium time: the short header of a message.
std::string message_date(Date date);
// Long date and long time, with "Today" and "Yesterday": the expanded header.
std::string header_date(Date date);

}  // namespace vlm_message_dates
