// The default address book of the Evolution Data Server that runs in the test's session
// (scripts/eds-session.sh), reached through libebook as any other client of it would: persons
// written into it and read back from it, independently of the code under test.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace nova::test {

struct EdsPerson {
  std::string given_name, family_name, full_name;
  std::vector<std::string> emails;
  std::string photo = {};  // the bytes of an inlined picture; none when empty
  std::string uid = {};  // set by the book
};

class EdsTestBook {
 public:
  // Connects to the session's registry and opens its default address book; throws
  // std::runtime_error without them.
  EdsTestBook();
  ~EdsTestBook();

  // Adds the persons in one request, to the default book or to the one `add_book` named, and
  // returns their UIDs in order.
  std::vector<std::string> add(const std::vector<EdsPerson>& persons, const std::string& book = "");
  // Creates a local address book beside the default one, enabled or not, and returns its name for
  // `add`. The books made so are removed again with this object.
  std::string add_book(const std::string& display_name, bool enabled);
  // Every person of the book (photo left empty), in the book's order.
  std::vector<EdsPerson> read_all();
  // Removes every person.
  void clear();

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

}  // namespace nova::test
