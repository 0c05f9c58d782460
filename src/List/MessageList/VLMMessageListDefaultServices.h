// The process's own services of the message list, for those the caller left absent.
#pragma once

#include "List/MessageList/VLMMessageListServices.h"

VLMMessageListServices vlm_message_list_complete_services(VLMMessageListServices services);
