// The desktop's contacts application, GNOME Contacts, which shows the persons of Evolution Data
// Server. It is started as a program of its own (found on PATH as "gnome-contacts"), with the
// person's e-mail address as one argument of its own: no shell sees it.
#pragma once

#include <string>

namespace nova {

// Starts the contacts application on the person with that e-mail address. False when it is not
// installed or could not be started (the caller then shows the person itself).
bool open_contacts_application(const std::string& email);

}  // namespace nova
